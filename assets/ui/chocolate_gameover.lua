-- The factories' game-over panel, filled into their "information" window: why the game ended
-- (gOverText, a text label: the closing time, or the misses that stopped the machine), what this
-- game made, which goes to the player (Player.made, by kind of factory; in a port's factory also
-- the week's money and production, and a reward game when the week was good), the total, and
-- another game or the way back (Done, also Escape). The total says what it counts: in a port's
-- factory what that factory has made of its product (as the market counts it: the week just made
-- is the ledger's figure), in the menu's what every game of that kind has made. The factory
-- ignores clicks on the panel, and Escape, from the moment it appears until the player has
-- stopped clicking for a moment.
local kind = gFactoryKind or "chocolate"
local score = GetScore()
Player.made = Player.made or {}
Player.made[kind] = AddToCount(Player.made[kind], score)
-- In a port's factory the game is a week's work, counted now: Again, Done or any way out later
-- leaves it counted, once. A good week wins a reward game, said under the total.
local award
local total = GetString("factory_total", tostring(Player.made[kind]))
if gPortFactory == kind then
  award = CountFactoryRound(kind, score)
  local factory = Player.factories[kind]
  total = GetString("factory_total_port", tostring(factory.made[factory.current] or 0))
end

MakeDialog {
  Text { name = "overtitle", x = 0, y = 18, w = 360, h = 40, label = gOverText or "factory_over_title",
    padding = kHAlignCenter, font = gTitleFont },
  Text { name = "overscore", x = 0, y = 70, w = 360, h = 60, padding = kHAlignCenter + kVAlignCenter,
    font = { "fonts/title.mvec", 48, kChocolate } },
  Text { name = "overtotal", x = 24, y = 134, w = 312, h = 40, padding = kHAlignCenter,
    font = gBodyFont },
  Text { name = "overaward", x = 0, y = 158, w = 360, h = 24, padding = kHAlignCenter,
    font = { "__DEFAULT", 16, kCherry } },
  KitButton { name = "again", x = 16, y = 188, size = "m", gold = true, text = "factory_again",
    command = function() StartGame() end },
  KitButton { name = "done", x = 184, y = 188, size = "m", text = "factory_done", cancel = true,
    command = function() CloseWindow() end },
}
SetLabel("overscore", tostring(score))
SetLabel("overtotal", PlainText(total))
if award then SetLabel("overaward", GetString("factory_award_" .. award)) end
