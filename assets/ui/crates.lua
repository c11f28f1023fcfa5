-- The bonus crates: 21 crates share the prize money (PrepareGame deals it); the player opens three,
-- then the others are shown. Played as an award (gRewardsAward), each pick is one of the picks the
-- business has won and what it finds goes to the business's money as the crate opens, saved with
-- the pick at once, so leaving, or a kill, before the last pick keeps what was found and the picks
-- not made. The board goes into the save with each of those picks (Player.crateBoard: its deal and
-- the crates opened), so it is the board found again, its picks' finds counted in what the crates
-- say was found; the last pick takes it out. As practice (from the menu) nothing is paid or kept and
-- the screen says so. An empty crate shows a devil; once one is out, a key under the crates says
-- what it means.
local kColumns = 7
local award = gRewardsAward
-- The board begun before, as the save's check left it.
local board = award and Player.crateBoard
local picks = kCratePicks
local picked = 0
local found = 0
local opened = {}
local deal

local function ShowPicksLeft()
  local practice = award and "" or "_practice"
  if picked < picks then
    SetLabel("crateshelp", GetString("crates_help" .. practice, picks - picked))
  else
    SetLabel("crateshelp", GetString("crates_found" .. practice, Dollars(found)))
  end
end

-- The board as the save keeps it until its last pick.
local function BoardToKeep()
  if picked >= picks then return nil end
  local kept = {}
  for k in pairs(opened) do kept[k] = true end
  return { deal = deal, opened = kept }
end

function PickCrate(k)
  if picked >= picks or opened[k] then return end
  if award and not UseAward("crates") then return end
  picked = picked + 1
  local amount = SelectPrize(k)
  found = found + amount
  opened[k] = true
  if award then
    Player.money = AddToCount(Player.money, amount)
    Player.crateBoard = BoardToKeep()
    SaveAwardPlay()
  end
  local devil = amount == 0
  if picked == picks then
    for other = 1, 21 do
      if not opened[other] and SelectPrize(other, true) == 0 then devil = true end
    end
    EnableWindow("cratescollect", true)
  end
  if devil then EnableWindow("cratesempty", true) end
  ShowPicksLeft()
end

-- The window covers the whole panel, so an opening's sparkle is not cut at the crates' edge.
local crates = { name = "crates", x = 69, y = 132, w = 662, h = 336 }
for k = 1, 21 do
  local row = Floor((k - 1) / kColumns)
  local column = k - 1 - row * kColumns
  local crate = k
  table.insert(crates, Button { name = "select_" .. k, x = 31 + column * 90, y = 38 + row * 96, w = 60, h = 60,
    command = function() PickCrate(crate) end })
end

-- Collect (the money is the business's already) only when the picks pay; practice has Back alone.
local bar = { name = "cratesbar", x = 150, y = 488, w = 500, h = 96, frame = "ui/kit/panel", color = kCream,
  swallowmouse = true,
  Text { name = "crateshelp", x = 0, y = 10, w = 500, h = 28, padding = kHAlignCenter, font = gBodyFont },
  KitButton { name = "cratesback", x = award and 280 or 170, y = 44, size = "m", text = "tour_back", close = true,
    cancel = true },
}
if award then
  table.insert(bar, KitButton { name = "cratescollect", canDisable = true, x = 60, y = 44, size = "m", gold = true,
    text = "crates_collect", close = true })
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("image/backdrop_rewards.png"),
  Text { name = "cratestitle", x = 0, y = 28, w = 800, h = 56, label = award and "crates_title" or "crates_title_practice",
    padding = kHAlignCenter, font = { "fonts/title.mvec", 42, kGold } },
  Panel { name = "cratespanel", x = 69, y = 132, w = 662, h = 336 },
  CratesGame(crates),
  Window { name = "cratesempty", x = 280, y = 432, w = 300, h = 24,
    Bitmap { name = "cratesemptydevil", x = 0, y = 0, image = "image/whammy_devil.png", scale = 1 / 3 },
    Text { name = "cratesemptytext", x = 30, y = 0, w = 270, h = 24, label = "crates_empty", padding = kVAlignCenter,
      font = gSmallFont },
  },
  QRNWindow(bar),
}
if not (board and RestoreDeal(kCratesTotal, board.deal)) then
  board = nil
  PrepareGame(kCratesTotal)
end
deal = DealtPrizes()
local devilOut = false
if board then
  for k in pairs(board.opened) do
    picked = picked + 1
    opened[k] = true
    local amount = RestorePick(k)
    found = found + amount
    devilOut = devilOut or amount == 0
  end
end
if award then
  local left = AwardsLeft("crates")
  if left > kCratePicks - picked then left = kCratePicks - picked end
  picks = picked + left
end
EnableWindow("cratescollect", false)
EnableWindow("cratesempty", devilOut)
ShowPicksLeft()
