-- The slot machine: the script draws where the four wheels stop and what the turn pays (in stakes:
-- a pair 1, two pairs 2, three alike 4, four alike 10), the machine rolls them there and plays the
-- coins. Played as an award (gRewardsAward), each spin is one of the free spins the business has
-- won and its winnings go to the business's money as the spin starts, saved with the spin at once
-- (the money shown catches up when the coins have fallen), so leaving, quitting or a kill mid-spin
-- loses nothing and pays nothing twice; as practice (from the menu) the spins are free and pay
-- nothing. The lever, clicked or pulled down, spins as Spin does, and stays down while the wheels
-- roll. Stop hurries the wheels along, one at a time from the left.
local kStake = 20
local kSymbols = { "slot_cherry", "slot_bell", "slot_star", "slot_bean", "slot_heart", "slot_seven" }
local award = gRewardsAward
local turnPayout = 0
-- Winnings already the business's that the money shown does not take in yet.
local unshown = 0

local function ShowMoney()
  if award then
    SetLabel("slotsmoney", GetString("slots_award_money", Dollars((Player.money or 0) - unshown),
      tostring(AwardsLeft("slots"))))
  else
    SetLabel("slotsmoney", GetString("slots_practice_money"))
  end
end

local function ShowStatus(label, ...)
  SetLabel("slotsstatus", GetString(label, unpack(arg)))
end

local function SetSpinning(spinning)
  EnableWindow("slotsspin", not spinning and (not award or AwardsLeft("slots") > 0))
  EnableWindow("slotslever", not spinning)
  EnableWindow("slotsleverpulled", spinning)
  EnableWindow("slotsstop", spinning)
  EnableWindow("slotsback", not spinning)
end

-- What four symbols pay, in stakes.
function SlotsPayout(results)
  local counts = {}
  for i = 1, 4 do counts[results[i]] = (counts[results[i]] or 0) + 1 end
  local pairCount = 0
  for _, n in pairs(counts) do
    if n == 4 then return 10 end
    if n == 3 then return 4 end
    if n == 2 then pairCount = pairCount + 1 end
  end
  return pairCount
end

function SpinSlots()
  if award and not UseAward("slots") then
    ShowStatus("slots_no_spins")
    return
  end
  local results = {}
  for i = 1, 4 do results[i] = RandRange(1, table.getn(kSymbols)) end
  turnPayout = SlotsPayout(results)
  if award then
    -- What the money took in: nothing more once it has reached the most the game counts.
    local before = Player.money or 0
    Player.money = AddToCount(before, turnPayout * kStake)
    unshown = Player.money - before
    SaveAwardPlay()
  end
  ShowMoney()
  SetSpinning(true)
  ShowStatus("slots_spinning")
  SoundEvent("machine_spin")
  StartSlots(results[1], results[2], results[3], results[4], turnPayout)
end

function SlotsStopped()
  EnableWindow("slotsstop", false)
  if turnPayout > 0 then
    SoundEvent("win_money")
    ShowStatus(award and "slots_win" or "slots_practice_win", Dollars(turnPayout * kStake))
  else
    ShowStatus("slots_lose")
  end
end

function SlotsPaid()
  turnPayout = 0
  unshown = 0
  ShowMoney()
  SetSpinning(false)
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("image/backdrop_rewards.png"),
  Text { name = "slotstitle", x = 0, y = 20, w = 800, h = 56, label = award and "slots_title" or "slots_title_practice",
    padding = kHAlignCenter, font = { "fonts/title.mvec", 42, kGold } },
  Text { name = "slotsmoney", x = 0, y = 70, w = 800, h = 24, padding = kHAlignCenter,
    font = { "__DEFAULT", 18, kCream } },
  Bitmap { name = "slotscabinet", x = 120, y = 90, image = "image/slot_machine.png" },
  -- The wheels' pay lines lie on the cabinet's red line, one behind each window.
  SlotMachine { name = "slots", x = 0, y = 0, w = 800, h = 600, options = kSymbols,
    wheel1 = { x = 250, y = 260 }, wheel2 = { x = 350, y = 260 }, wheel3 = { x = 450, y = 260 },
    wheel4 = { x = 550, y = 260 },
    onstopped = SlotsStopped, onpayout = SlotsPaid,
    Bitmap { name = "slotsglass", x = 120, y = 90, image = "image/slot_glass.png" },
    Text { name = "slotsstatus", x = 272, y = 412, w = 256, h = 46, padding = kHAlignCenter + kVAlignCenter,
      font = { "__DEFAULT", 17, kCream } },
  },
  -- The lever over the cabinet's mount; its mask takes the lever and the way down it is pulled.
  Bitmap { name = "slotsleverpulled", x = 630, y = 156, image = "image/slot_lever_down.png" },
  Button { name = "slotslever", x = 630, y = 156, mask = "image/slot_lever_mask.png", command = SpinSlots,
    graphics = { "image/slot_lever_up.png", "image/slot_lever_down.png", "image/slot_lever_over.png" } },
  KitButton { name = "slotsspin", canDisable = true, x = 160, y = 530, size = "m", gold = true, text = "slots_spin",
    command = SpinSlots },
  KitButton { name = "slotsstop", canDisable = true, x = 340, y = 530, size = "m", text = "slots_stop",
    command = function() StopSlots() end },
  KitButton { name = "slotsback", canDisable = true, x = 520, y = 530, size = "m", text = "tour_back",
    close = true, cancel = true },
}
ShowMoney()
if award then
  ShowStatus("slots_help")
else
  ShowStatus("slots_practice_help")
end
SetSpinning(false)
