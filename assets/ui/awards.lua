-- The reward games the business has won. An award is plays of one named reward game: "crates",
-- picks of the bonus crates, or "slots", free spins of the slot machine. They are kept in the save
-- (Player.awards) and taken one at a time as each is played and paid, the play and its pay saved
-- together at once (SaveAwardPlay), so a restart, or a kill, loses none and none is paid twice. Won
-- in the world only: a good week's work in a port's factory gives a free spin, the quest delivered
-- three picks of the crates. They are played from a port's Rewards (gRewardsAward set); the menu's
-- reward games are practice and pay nothing. A board of the crates begun with them is kept in the
-- save too (Player.crateBoard, crates.lua) until its last pick.

-- What one week's work in a port's factory must make to win a free spin.
kGoodRound = 12
kQuestPicks = 3
-- A board of the crates: the money dealt over its 21 crates, and the picks it takes at most.
kCratesTotal = 1000
kCratePicks = 3

-- The most plays of each game that can wait to be played, which a save holds no more of: the
-- quest, delivered once, gives its picks of the crates; free spins, one a week at most, are as
-- many as the weeks can count.
kMostPlays = { crates = kQuestPicks, slots = kMostCount }

-- The plays of a game left to play (a whole number, 0 when none or when the save's is no count),
-- of the player's awards or of those given (a save's as it loads).
function AwardsLeft(game, awards)
  if awards == nil then awards = Player.awards end
  local n = type(awards) == "table" and tonumber(awards[game])
  if not n or n ~= n or n < 1 then return 0 end
  return Floor(n)
end

function AnyAwards()
  return AwardsLeft("crates") + AwardsLeft("slots") > 0
end

function GrantAward(game, plays)
  if type(Player.awards) ~= "table" then Player.awards = {} end
  Player.awards[game] = AddToCount(AwardsLeft(game), plays, kMostPlays[game])
end

-- Takes one play of the game; false when none is left. A count that reaches 0 leaves the save.
function UseAward(game)
  local left = AwardsLeft(game)
  if left < 1 then return false end
  Player.awards[game] = left > 1 and left - 1 or nil
  return true
end

-- A play has just been taken and paid (a crate opened, a spin dealt): both are saved at once,
-- before the player sees the prize, so that no kill can undo one without the other and no deal
-- can be played again; the standing follows, as after a week. Run from the games' buttons, where
-- no notice is to open: a save that failed is told as the game is left (rewards.lua).
function SaveAwardPlay()
  Player:SaveGame()
  LogStanding()
end

-- A week's work in a port's factory is done: a good one wins a free spin. Returns the game won,
-- or nil.
function AwardForRound(made)
  if (tonumber(made) or 0) >= kGoodRound then
    GrantAward("slots", 1)
    return "slots"
  end
end
