-- The world: the map, the ports and the ledger, and the ways between them. The map and the port
-- screens close with where to go next ("map", "port", or nil for the menu); the flow below
-- follows them. What the ports and their buildings do when clicked is here too.
ReadFile("ui/awards.lua")

-- A port's table by its name, or nil.
function PortByName(name)
  for _, port in ipairs(_AllPorts) do
    if port.name == name then
      return port
    end
  end
end

function PlayWorld()
  local where = "map"
  while where do
    if where == "map" then
      ShowWorks()
      SoundEvent("map_music")
      where = DoModal("ui/map.lua")
    else
      gPort = PortByName(Player.portName)
      if not gPort then
        break
      end
      SoundEvent("port_music1")
      where = DoModal("ui/port.lua")
    end
    TellSaveFailure()
  end
  gPort = nil
  -- However the world was left, the save and then the table of high scores have the standing it
  -- was left with.
  SaveProgress()
  LogStanding()
  SoundEvent("menu_music")
end

-- The player's standing on the list of high scores: money a week, as the ledger shows it; its
-- information reads rank-weeks-money. The world is the game's one mode, whose list it is; the
-- list keeps one line a game (known by Player.gameKey), which shows the game as its save on disk
-- holds it (SavedStanding), better or worse, under the player's name as it is now, so logging the
-- same again changes nothing, and a save that could not be written leaves the line where the last
-- one written put it: the scores never hold a week the save lacks. Logged whenever a week passes,
-- the quest or a reward game pays or the world is left, each time just after the game is saved
-- (SaveProgress), when a game is loaded and when the player is renamed; not before the first week
-- (a game with a line keeps it at week 0, where a save whose week was damaged goes on), nor in
-- games played with the developer's cheats.
function LogStanding()
  local saved = SavedStanding()
  if not saved or not saved.key or CheckConfig("dev") then return end
  local weeks, money = saved.time or 0, saved.money or 0
  SetCurrentGameMode(0)
  if weeks > 0 or HasScoreLine(saved.key) then
    LogScore(Floor(weeks > 0 and money > 0 and money / weeks or 0),
      string.format("%d-%d-%d", saved.rank or 1, weeks, money), "", saved.key)
  end
end

-- The map's and the buildings' handlers run straight from the mouse, where nothing may wait:
-- what opens a screen goes to the game's flow, which a message wakes.
function InFlow(f)
  table.insert(gCommandQueue, f)
  PostMessage(CreateNamedMessage(kGeneric, "flow"))
end

-- On the map.

local kMsPerUnit = 9

function PortState(port)
  return Player.portsAvailable[port.name] or "locked"
end

local function CanVisit(port)
  local state = PortState(port)
  return state ~= "locked" and state ~= "hidden"
end

-- The player's factory in a port (port.factory names its kind), or nil.
local function WorksIn(port)
  return port.factory and Player.factories and Player.factories[port.factory]
end

-- A visited port where the player has a factory shows it on the map, as the ledger lists it: the
-- works' pin, idle while the factory stands. The map reads the states as it opens.
function ShowWorks()
  for _, port in ipairs(_AllPorts) do
    local works, state = WorksIn(port), PortState(port)
    if works and (state == "open" or state == "factory" or state == "factory_stall") then
      Player.portsAvailable[port.name] = works.stall and "factory_stall" or "factory"
    end
  end
end

-- A click on a port's pin: the player's port opens; another that may be visited is flown to.
function MapPortClicked(port)
  if gJourney then
    return
  end
  if port.name == Player.portName then
    CloseWindow("port")
  elseif CanVisit(port) then
    local from = PortByName(Player.portName)
    local dx, dy = port.mapx - from.mapx, port.mapy - from.mapy
    local time = Pow(dx * dx + dy * dy, 0.5) * kMsPerUnit
    if time < 1500 then
      time = 1500
    end
    gJourney = port.name
    SoundEvent("airship_depart")
    InitiateTravel { dest = port, type = { { 0, "travel_air" } },
      events = { { time = time, action = function() ArriveAt(port) end } } }
  end
end

-- Leaves the map for where (nil: the menu); while the airship is on its way it lands first, its
-- week counted, and the map says where it goes then.
function LeaveMap(where)
  if not gJourney then
    CloseWindow(where)
    return
  end
  gLeaveAfterJourney = { where = where }
  if not where then SetLabel("maphelp", PlainText(GetString("map_menu_after_journey"))) end
end

-- A journey's end: a week has gone, the port is the player's now and opens (or, when the player
-- asked to leave meanwhile, what they asked for).
function ArriveAt(port)
  gJourney = nil
  local leave = gLeaveAfterJourney
  gLeaveAfterJourney = nil
  Player.portName = port.name
  if PortState(port) == "new" then
    Player.portsAvailable[port.name] = "open"
  end
  ShowWorks()
  Player.time = AddToCount(Player.time, 1)
  -- Saved now; a failure is told over the port once it opens (PlayWorld), not over the map that
  -- is closing.
  Player:SaveGame()
  LogStanding()
  SoundEvent("port_arrive")
  if leave then
    CloseWindow(leave.where)
  else
    CloseWindow("port")
  end
end

-- The popup over a port's pin: its name, what it is and what a click does.
function MapPortPopup(port)
  local hint = "map_fly_here"
  if gJourney then
    hint = "map_flying"
  elseif port.name == Player.portName then
    hint = "map_visit"
  elseif not CanVisit(port) then
    hint = "map_closed"
  end
  MakeDialog {
    Panel { name = "porttip", x = 0, y = 0, w = 220, h = 86,
      Text { name = "porttipname", x = 14, y = 8, w = 192, h = 28, label = port.name,
        font = { "fonts/title.mvec", 22, kCocoa } },
      Text { name = "porttipstate", x = 14, y = 36, w = 192, h = 20, font = gSmallFont },
      Text { name = "porttiphint", x = 14, y = 58, w = 192, h = 20, label = hint, font = { "__DEFAULT", 14, kChocolate } },
    },
  }
  -- The works say whose factory stands there, by the name the menu and the ledger give it; so
  -- does a port not yet visited where the player's factory waits.
  local state = PortState(port)
  local kind = port.factory or "chocolate"
  if state == "factory" or state == "factory_stall" then
    SetLabel("porttipstate", GetString("map_state_" .. state, GetString("map_factory_" .. kind)))
  elseif state == "new" and WorksIn(port) then
    SetLabel("porttipstate", GetString("map_state_new_factory", GetString("map_factory_" .. kind)))
  else
    SetLabel("porttipstate", GetString("map_state_" .. state))
  end
end

-- In a port.

-- A factory's screen ("chocolate" or "coffee"). While it is open, gPortFactory names its kind:
-- each game played there to its end is a week's production, counted at its game over
-- (CountFactoryRound), so that leaving later, by any way, loses only a game under way.
function OpenFactory(kind)
  InFlow(function()
    -- The port's scene lies hidden under the factory: it holds still meanwhile, costing nothing.
    PausePortAnimations(true)
    gPortFactory = kind
    DoModal("ui/" .. kind .. "_factory.lua")
    gPortFactory = nil
    -- From the factory's pause the player may have gone to the main menu: the port closed with
    -- it (its functions with it).
    if not PausePortAnimations then
      return
    end
    PausePortAnimations(false)
    SoundEvent("port_music1")
    UpdatePortRewards()
  end)
end

-- A workshop's editor over the port (the sign shop's signs, the recipe lab's designer); the port
-- holds still under it, as under a factory.
function OpenWorkshop(screen)
  InFlow(function()
    PausePortAnimations(true)
    DoModal(screen)
    if PausePortAnimations then PausePortAnimations(false) end
  end)
end

-- The rewards the business has won, played from the port's Rewards: they pay.
function OpenPortRewards()
  PausePortAnimations(true)
  gRewardsAward = true
  DoModal("ui/rewards.lua")
  gRewardsAward = nil
  -- Each play was saved with its pay as it was played (SaveAwardPlay); the game is saved again as
  -- the rewards are left, and a failure of that save is told over the port.
  SaveProgress()
  PausePortAnimations(false)
  SoundEvent("port_music1")
  UpdatePortRewards()
end

-- A game of a port's factory is over: what it made sells at the house price, a week passes and
-- it is the factory's production that week. Returns the reward game a good week won, or nil.
function CountFactoryRound(kind, made)
  Player.money = AddToCount(Player.money, made * 12)
  Player.time = AddToCount(Player.time, 1)
  Player.factories = Player.factories or {}
  local factory = Player.factories[kind] or { current = kind == "coffee" and "cappuccino" or "truffle" }
  Player.factories[kind] = factory
  factory.production = made
  factory.stall = nil
  -- What the factory has made in all, by product: what a quest asks of it counts from here.
  factory.made = factory.made or {}
  factory.made[factory.current] = AddToCount(factory.made[factory.current], made)
  -- The reward won goes into the same save as the week that won it.
  local won = AwardForRound(made)
  SaveProgress()
  LogStanding()
  return won
end

-- A short notice over the port: a title and a text (labels of the string table).
function ShowNotice(title, text, tone)
  InFlow(function()
    gNoticeTitle, gNoticeText, gNoticeTone = title, text, tone
    DoModal("ui/notice.lua")
    -- What the notice told of may have won a reward.
    if PausePortAnimations then UpdatePortRewards() end
  end)
end

function OpenLedgerFromPort()
  InFlow(function()
    local where = OpenLedger("portview")
    if where then
      CloseWindow(where)
    end
  end)
end

-- The quest the player follows: the first, until it is delivered (then none).
function CurrentQuest()
  if not Player.questDone then
    return _AllQuests[1]
  end
end

-- How many of what the quest asks the player's own factory it names has made: what a game of
-- the menu's factories makes is practice, not the business's, and does not count.
function QuestMade(quest)
  local factory = Player.factories and Player.factories[quest.factory]
  local made = factory and factory.made and factory.made[quest.product]
  return tonumber(made) or 0
end

function QuestMet()
  local quest = CurrentQuest()
  return quest ~= nil and QuestMade(quest) >= quest.amount
end

-- The quest's delivery at the market: the truffles the chocolate works made go to Sugar Quay for
-- its price.
function DeliverQuest()
  local quest = CurrentQuest()
  if not quest then
    ShowNotice("notice_market_title", "notice_market_done")
  elseif QuestMet() then
    Player.questDone = true
    Player.money = AddToCount(Player.money, quest.amount * 20)
    GrantAward("crates", kQuestPicks)
    if (Player.rank or 1) < 2 then
      Player.rank = 2
    end
    -- Saved and logged at once, as a week is: the window closed in the port leaves no time for it
    -- later.
    SaveProgress()
    LogStanding()
    ShowNotice("notice_market_title", "notice_market_delivered", "good")
  else
    ShowNotice("notice_market_title", "#" .. GetString(CountedLabel("notice_market_wanted", quest.amount),
      tostring(quest.amount), tostring(QuestMade(quest))))
  end
end

-- The ledger.

-- The ledger over the screen below; "mapview" or "portview" says which way its switch leads.
-- Returns where to go from there, or nil to stay.
function OpenLedger(view)
  gLedgerView = view
  return DoModal("ui/ledger_screen.lua")
end

-- The map's and the ports' Ledger button: the ledger over the screen, and where its switch leads.
function LedgerButton(x, y, view)
  return KitButton { name = "ledger", x = x, y = y, size = "m", gold = true, text = "map_ledger",
    command = function()
      -- A journey under way on the map waits while the player reads the ledger.
      if PauseTravel then PauseTravel() end
      local where = OpenLedger(view)
      if ResumeTravel then ResumeTravel() end
      if where and view == "mapview" then
        LeaveMap(where)
      elseif where then
        CloseWindow(where)
      end
    end }
end

-- Tells the ledger what changed (nothing before the first ledger exists).
function UpdateLedger(what, text)
  if RealUpdateLedger then
    RealUpdateLedger(what, text or "")
  end
end

-- The ledger leaves its screen before the screen closes, so it lives on for the next one.
function LeaveLedger(where)
  ReleaseLedger()
  CloseWindow(where)
end
