-- What each value of a player's game may be: what this game can have written there. Weeks, money
-- and counts are whole numbers and never below nothing (money too: it starts whole, every sum paid
-- is whole and nothing takes any away), ranks are those the ledger names, a port's state is one
-- the map knows, a factory makes a product the game has. A save that holds anything else was
-- changed outside the game, or damaged: the start keeps it aside and tells the player, as it does
-- a save that lacks a value, and a new game's value stands in (where a new game has none, the
-- value goes: a count starts again from nothing). The sign's and the recipe's designs are read
-- part by part by their own screens; a board of the crates begun is checked whole here, as one
-- the game can have left.

-- The largest count taken: the game's figures of weeks and money are 32-bit where it shows and
-- logs them. The game counts no further (AddToCount), so that it never writes what it refuses.
kMostCount = 2147483647

-- A count, the money or the week with `more' added, stopping at the largest the game takes (or at
-- `most'): there the week, the money and the counts stay as they are.
function AddToCount(count, more, most)
  local sum, top = (tonumber(count) or 0) + more, most or kMostCount
  if sum > top then return top end
  return sum
end

-- The ranks the ledger has names for ("rank_1" to "rank_6").
local kRanks = 6
-- The states of a port the map knows, besides those a new game gives its ports.
local kPortStates = { "hidden", "locked", "new", "open", "factory", "factory_stall", "shop" }

local function Whole(least, most)
  return function(v) return type(v) == "number" and v == Floor(v) and v >= least and v <= most end
end

local Count = Whole(0, kMostCount)

local function IsBoolean(v)
  return type(v) == "boolean"
end

-- The reward games' plays waiting to be played: none below nothing nor beyond what a game can win
-- of each (kMostPlays, awards.lua).
local function AwardRules()
  local rules = {}
  for game, most in pairs(kMostPlays) do rules[game] = Whole(0, most) end
  return rules
end

-- The rules by path: a table of rules for a table (its entry "*" for every entry of it), a test
-- for a value.
local function Rules(newGame, products)
  local states = {}
  for _, state in ipairs(kPortStates) do states[state] = true end
  for _, state in pairs(type(newGame.portsAvailable) == "table" and newGame.portsAvailable or {}) do
    states[state] = true
  end
  -- With no products known (their data file damaged) any name is taken.
  local function Product(v)
    return type(v) == "string" and (products[v] ~= nil or next(products) == nil)
  end
  return {
    time = Count,
    money = Count,
    rank = Whole(1, kRanks),
    questDone = IsBoolean,
    questFlashed = IsBoolean,
    supply = { ["*"] = Count },
    portsAvailable = { ["*"] = function(v) return states[v] == true end },
    made = { ["*"] = Count },
    factories = { ["*"] = { current = Product, production = Count, stall = IsBoolean, made = { ["*"] = Count } } },
    awards = AwardRules(),
  }
end

-- Every value of `saved' that breaks its rule takes the value of `newGame' there (nil for none),
-- its path added to `found'.
local function Mend(saved, newGame, rules, prefix, found)
  local function One(key, rule)
    local have = saved[key]
    if have == nil then return end
    local fresh
    if type(newGame) == "table" then fresh = newGame[key] end
    local path = prefix .. tostring(key)
    if type(rule) == "table" and type(have) == "table" then
      Mend(have, fresh, rule, path .. ".", found)
    elseif type(rule) == "table" or not rule(have) then
      saved[key] = fresh
      table.insert(found, path)
    end
  end
  if rules["*"] then
    local keys = {}
    for key in pairs(saved) do table.insert(keys, key) end
    for _, key in ipairs(keys) do One(key, rules["*"]) end
  else
    for key, rule in pairs(rules) do One(key, rule) end
  end
end

-- The board of the bonus crates a player has begun (crates.lua): a deal of the crates' total, and
-- the crates picked on it, at least one and fewer than a board's picks (it is saved from its first
-- pick and goes with its last), while picks are left to play it. Any other goes whole, its path
-- added to `found': the crates deal anew.
local CrateNumber = Whole(1, 21)

local function MendCrateBoard(saved, found)
  local board = saved.crateBoard
  if board == nil then return end
  local picked = 0
  local whole = type(board) == "table" and type(board.opened) == "table" and IsCrateDeal(kCratesTotal, board.deal)
  if whole then
    for k, v in pairs(board.opened) do
      picked = picked + 1
      whole = whole and CrateNumber(k) and v == true
    end
  end
  if not (whole and picked >= 1 and picked < kCratePicks and AwardsLeft("crates", saved.awards) >= 1) then
    saved.crateBoard = nil
    table.insert(found, "crateBoard")
  end
end

-- The paths of the values of a save (the table ParseSave read) that this game cannot have
-- written, each now the new game's value (`newGame', NewPlayer's) or gone where a new game has
-- none. `products': the game's products by name.
function MendImpossibleValues(saved, newGame, products)
  local found = {}
  Mend(saved, newGame, Rules(newGame, products or {}), "", found)
  MendCrateBoard(saved, found)
  return found
end

-- The values ParseSave doubts (`doubtful': their paths, each with its keys), each now the new
-- game's value at its place (none where a new game has none), and their paths, sorted.
function MendDoubtfulValues(saved, newGame, doubtful)
  local paths = {}
  for path in pairs(doubtful or {}) do table.insert(paths, path) end
  table.sort(paths)
  for _, path in ipairs(paths) do
    local keys = doubtful[path]
    local depth = table.getn(keys)
    local t, fresh = saved, newGame
    for i = 1, depth - 1 do
      if type(t) == "table" then t = t[keys[i]] end
      if type(fresh) == "table" then fresh = fresh[keys[i]] else fresh = nil end
    end
    if type(t) == "table" then
      if type(fresh) == "table" then fresh = fresh[keys[depth]] else fresh = nil end
      t[keys[depth]] = fresh
    end
  end
  return paths
end
