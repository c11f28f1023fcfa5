-- The reward games: the bonus crates, the fireworks and the slot machine, each on a screen of its
-- own that comes back here. Opened from a port's Rewards (gRewardsAward set), the crates and the
-- slot machine play the picks and spins the business has won (ui/awards.lua), and what they find
-- goes to its money; from the menu they are practice: they say so and pay nothing.
function UpdateRewardsMoney()
  if gRewardsAward then
    SetLabel("rewardsmoney", GetString("rewards_money", Dollars(Player.money or 0)))
    SetLabel("rewardsnote", GetString("rewards_plays", tostring(AwardsLeft("crates")), tostring(AwardsLeft("slots"))))
    EnableWindow("crates", AwardsLeft("crates") > 0)
    EnableWindow("slots", AwardsLeft("slots") > 0)
  else
    SetLabel("rewardsmoney", GetString("rewards_practice"))
    SetLabel("rewardsnote", GetString("rewards_practice_note"))
  end
end

-- A game played as an award saved each play as it paid; one of those saves that failed is told
-- here, over this screen, once the game is left.
local function Open(screen)
  return function()
    DoModal(screen)
    if gRewardsAward then TellSaveFailure() end
    UpdateRewardsMoney()
  end
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("image/backdrop_rewards.png"),
  Panel { name = "rewardspanel", x = 240, y = 110, w = 320, h = 420,
    Text { name = "rewardstitle", x = 0, y = 18, w = 320, h = 44, label = gRewardsAward and "rewards_won" or "rewards_title",
      padding = kHAlignCenter, font = gTitleFont },
    Text { name = "rewardsmoney", x = 0, y = 66, w = 320, h = 26, padding = kHAlignCenter, font = gBodyFont },
    KitButton { name = "crates", canDisable = true, x = 50, y = 106, size = "l", text = "rewards_crates",
      command = Open("ui/crates.lua") },
    KitButton { name = "fireworks", x = 50, y = 166, size = "l", text = "rewards_fireworks",
      command = Open("ui/fireworks.lua") },
    KitButton { name = "slots", canDisable = true, x = 50, y = 226, size = "l", text = "rewards_slots",
      command = Open("ui/slots.lua") },
    Text { name = "rewardsnote", x = 24, y = 284, w = 272, h = 64, padding = kHAlignCenter, font = gSmallFont },
    KitButton { name = "rewardsback", x = 80, y = 356, size = "m", gold = true, text = "tour_back",
      close = true, cancel = true },
  },
}
UpdateRewardsMoney()
SoundEvent("rewards_music")
