-- The first quest: truffles from the player's chocolate works for the market at Sugar Quay. Only
-- what that factory makes counts (the menu's factories are practice).
table.insert(_AllQuests, { name = "first_steps", title = "quest_first_steps", product = "truffle",
  factory = "chocolate", port = "sugar_quay", amount = 8 })
