-- The game's main script. Its returned function runs as the window script's coroutine: every
-- screen waits inside the window library's waits there, which is where button commands run.
-- On the first start it asks the player's name; then the menu stays up for the whole game.
-- With the setting "sampledialog" ("sample" or "widgets", e.g. options=sampledialog=widgets on
-- the command line) it shows the toolkit's sample dialogs instead.
ReadFile("ui/style.lua")

ReadFile("ui/save.lua")
ReadFile("ui/save_values.lua")

ReadFile("ui/world.lua")

-- The game's catalogue, filled from the data files at start: ingredients and products by name,
-- the ports and the quests in order (the map draws the ports in that order).
_AllIngredients, _AllProducts, _AllPorts, _AllQuests = {}, {}, {}, {}

-- An entry without a name (a damaged data file) is left out.
function CreateIngredient(t)
  if t.name then _AllIngredients[t.name] = t end
end

function CreateProductFromXML(t)
  if t.name then _AllProducts[t.name] = t end
end

function LoadGameData()
  qrnLoadStringFile("data/game_strings.xml")
  LoadIngredients()
  LoadProducts()
  for _, list in ipairs({ LoadPortFileList, LoadQuestFileList }) do
    local files = {}
    list(files)
    for _, file in ipairs(files) do ReadFile(file) end
  end
end

-- The player's game: money, weeks, rank, supplies, factories, ports and the quest. Each profile
-- has its own save file; the preferences remember its name.
Player = {}

function NewPlayer()
  local player = { money = 500, time = 0, rank = 1, portName = "cocoa_cove", supply = {}, portsAvailable = {},
    factories = { chocolate = { current = "truffle", production = 0, made = {} },
      coffee = { current = "cappuccino", production = 0, stall = true, made = {} } } }
  for name, ingredient in pairs(_AllIngredients) do player.supply[name] = tonumber(ingredient.start) or 0 end
  for _, port in ipairs(_AllPorts) do player.portsAvailable[port.name] = port.start or "hidden" end
  local quest = _AllQuests[1]
  if quest then
    player.quest = quest.name
    -- A quest without a title of its own in the string file goes by its name.
    player.questTitle = qrnStringExists(quest.title) and qrnGetString(quest.title) or quest.name
  end
  return player
end

-- The save files in the player's folder as the file map lists them, by their names in lower case
-- (the map's keys are); past the bound of the start's scan it lists none (HasSave).
local function SavesOnDisk()
  local saves = {}
  local name = NextSaveFileName()
  while name ~= "" do
    saves[string.lower(name)] = true
    name = NextSaveFileName()
  end
  return saves
end

-- Whether the save `name' is there: one SavesOnDisk listed, else one the disk has, for the scan
-- of the player's folder at the start stops at its bound and a crowded folder lists only its
-- first files. A folder in its place is no save. Nil when the disk cannot tell (the game is out
-- of files): the caller says what that is taken for.
local function HasSave(onDisk, name)
  if onDisk[string.lower(name)] then return true end
  local trouble = FileTrouble(name .. ".quill3")
  if trouble == "toomany" then return nil end
  return trouble ~= "missing" and trouble ~= "folder"
end

-- The save names the profiles keep, in lower case, but for profile `except' (-1: none): the file
-- map compares names without case, so "Ada" and "ada" are one file.
local function ProfilesSaves(except)
  local taken = {}
  for i = 0, GetNumUsers() - 1 do
    local name = i ~= except and LoadUserGameString(i) or ""
    if name ~= "" then taken[string.lower(name)] = true end
  end
  return taken
end

-- A save name after a player's name: every character beyond ASCII stays (the letters of every
-- script; a file name takes them), and of ASCII the letters and digits; blanks, punctuation and
-- the rest of ASCII, some of which a file name may not take, become "_". Blanks around the name
-- are no part of it (a name kept from before may have them).
local function SaveNameAfter(playerName)
  local name = string.gsub(TrimBlanks(playerName), "[^%w\128-\255]", "_")
  if name == "" then name = "player" end
  return name
end

-- A player's name as the screens show it, without the blanks around it; a name of blanks alone
-- (kept from before such names were refused) shows as the default player's.
function ShownName(playerName)
  local shown = TrimBlanks(playerName)
  if shown == "" then shown = GetString("default_player") end
  return shown
end

-- The first of name, name_2, name_3, ... that is neither another profile's save nor any file
-- already there: a save of its own that holds no game someone else wrote. Where the disk cannot
-- tell, the names listed are all there is to go by, or the search would never end.
local function OwnSaveName(name, taken, onDisk)
  local n, free = 1, name
  while taken[string.lower(free)] or HasSave(onDisk, free) do
    n = n + 1
    free = name .. "_" .. n
  end
  return free
end

-- Whether a save's value may stand where a new game has `value': a value of its kind, and for a
-- number one the game can count with.
local function Fits(have, value)
  return type(have) == type(value) and not (type(have) == "number" and have - have ~= 0)
end

-- What of a new game's values a save lacks, by the game's rules, each given to found(t, key,
-- value, path, missing): at the top level every missing value; at any depth a value of another
-- kind; below the top level an entry missing only where the save's end may have been lost with it
-- (its line would sort after every line of the save but the leading values, `lostAfter' the
-- greatest; nil for a save whose end is there). Otherwise an entry missing below the top level is as the save meant it: a
-- port it did not know is locked, a factory that has run has no stall.
local function Lacks(saved, newGame, prefix, lostAfter, found)
  for key, value in pairs(newGame) do
    local have, path = saved[key], prefix .. key
    if have == nil then
      if prefix == "" or (lostAfter and lostAfter < path .. "=") then found(saved, key, value, path, true) end
    elseif not Fits(have, value) then
      found(saved, key, value, path, false)
    elseif type(value) == "table" then
      Lacks(have, value, path .. ".", lostAfter, found)
    end
  end
end

-- What a save lacks, by its paths: a missing empty table is none (a save does not write one).
local function Faults(saved, newGame, lostAfter)
  local faults = {}
  Lacks(saved, newGame, "", lostAfter, function(_, _, value, path, missing)
    if not (missing and type(value) == "table" and next(value) == nil) then table.insert(faults, path) end
  end)
  return faults
end

-- The new game's values where the save lacks them, by the same rules.
local function FillFrom(saved, newGame, lostAfter)
  Lacks(saved, newGame, "", lostAfter, function(t, key, value) t[key] = value end)
end

-- What the last load of a game found wrong with its save, told over the screen once the game is
-- loaded (TellSaveTrouble): the notice's title label and its text; nil when nothing.
local saveTrouble

-- Sentences of the game's words, one after another.
local function Sentences(...)
  return table.concat(arg, " ")
end

-- What was kept of a save, in the notice's words: the copy's name, or that none could be kept.
local function KeptWords(kept, label)
  if kept == "" then return GetString("save_not_kept") end
  return GetString(label or "save_copy_kept", kept)
end

-- The game `name' holds, or nil for a new game. Nothing of a save is lost unsaid: the log has a
-- note of it and the player a notice (TellSaveTrouble). One that cannot be read at all (the game
-- may not read it, it is a pipe or a device, a link to a file that is not there, too large) is
-- moved aside as it stands, as NAME.damaged (or NAME.damaged.2, ...: a copy is never written
-- over), and a new game starts; one that is empty holds nothing to keep. One that reads but is no
-- save is kept the same way. One that reads but lacks its end (cut short: its last line may be cut
-- too, and is not trusted), lacks values the game needs, holds values of another kind or that the
-- game cannot have written (given twice, in a form it never writes: save.lua; beyond what it
-- counts: save_values.lua), a home port that is no port, lines that cannot be read or lines after
-- its end is copied aside the same way, and the game goes on with what it holds and a new game's
-- values for the rest, so its home port always opens.
local function ReadSave(name)
  local file, aside = name .. ".quill3", name .. ".damaged"
  -- The log names the file as it stands on the disk, found before it may be moved aside.
  local place = SaveFilePath(file)
  local trouble = FileTrouble(file)
  local text = ""
  if trouble == "" or trouble == "large" then
    -- One too large is given to the read too, which says it as every file past its bound is said;
    -- one that grew past it as it was read is found too large after.
    text = ReadFromFile(file)
    trouble = text == "" and FileTrouble(file) or ""
    if text == "" and trouble == "" then trouble = "error" end
  end
  if trouble == "empty" then
    LogNote("The save " .. place .. " is empty; a new game starts")
    saveTrouble = { "save_damaged_title", Sentences(GetString("save_empty"), GetString("save_new_game")) }
    return nil
  elseif trouble == "link" or trouble == "loop" then
    local kept = KeepAside(file, aside)
    LogNote("The save " .. place .. (trouble == "loop" and " is a link that loops; " or
      " is a link to a file that is not there; ") ..
      (kept ~= "" and "the link is kept as " .. kept or "the link could not be kept aside") .. ", a new game starts")
    saveTrouble = { trouble == "loop" and "save_unreadable_title" or "save_missing_title",
      Sentences(GetString("save_" .. trouble), KeptWords(kept, "save_link_kept"), GetString("save_new_game")) }
    return nil
  elseif trouble ~= "" then
    -- Not to be read at all: moved aside as it stands before a new game saves there.
    local words = GetString("file_trouble_" .. trouble)
    local kept = KeepAside(file, aside)
    LogNote("The save " .. place .. " cannot be read (" .. words .. "); " ..
      (kept ~= "" and "kept as " .. kept or "it could not be kept aside") .. ", a new game starts")
    saveTrouble = { "save_unreadable_title",
      Sentences(GetString("save_cannot_read", words), KeptWords(kept, "save_moved_kept"), GetString("save_new_game")) }
    return nil
  end
  local saved, unread, ended, lostAfter, doubtful, afterEnd = ParseSave(text)
  local newer = not saved and NewerSaveVersion(text)
  if newer then
    -- Kept as it is for the newer game that wrote it, while this one starts anew.
    local kept = KeepCopy(aside, text)
    LogNote("The save " .. place .. " was written by a newer version of the game (save format " .. newer .. "); " ..
      (kept ~= "" and "kept as " .. kept or "no copy of it could be kept") .. ", a new game starts")
    saveTrouble = { "save_newer_title",
      Sentences(GetString("save_newer"), KeptWords(kept), GetString("save_new_game")) }
    return nil
  elseif not saved then
    local kept = KeepCopy(aside, text)
    LogNote("The save " .. place .. " cannot be read; " .. (kept ~= "" and "kept as " .. kept or
      "no copy of it could be kept") .. ", a new game starts")
    saveTrouble = { "save_damaged_title",
      Sentences(GetString("save_not_a_save"), KeptWords(kept), GetString("save_new_game")) }
    return nil
  end
  local newGame = NewPlayer()
  local faults = MendDoubtfulValues(saved, newGame, doubtful)
  for _, path in ipairs(MendImpossibleValues(saved, newGame, _AllProducts)) do table.insert(faults, path) end
  for _, path in ipairs(Faults(saved, newGame, lostAfter)) do table.insert(faults, path) end
  if type(saved.portName) == "string" and not PortByName(saved.portName) and PortByName(newGame.portName) then
    table.insert(faults, "portName")
    saved.portName = nil
  end
  table.sort(faults)
  if unread > 0 then table.insert(faults, unread .. " unreadable line(s)") end
  if afterEnd > 0 then table.insert(faults, afterEnd .. " line(s) after its end") end
  if table.getn(faults) > 0 or not ended then
    local kept = KeepCopy(aside, text)
    FillFrom(saved, newGame, lostAfter)
    local what = ""
    if table.getn(faults) > 0 then what = ", a new game's values stand in for " .. table.concat(faults, ", ") end
    LogNote("The save " .. place .. " is incomplete" .. (ended and "" or " (its end is missing)") .. "; " ..
      (kept ~= "" and "kept as " .. kept or "no copy of it could be kept") .. what)
    local goesOn = table.getn(faults) > 0 and "save_goes_on_filled" or "save_goes_on"
    saveTrouble = { "save_damaged_title", Sentences(GetString(ended and "save_bad_values" or "save_cut"),
      KeptWords(kept), GetString(goesOn, tostring(saved.time), Dollars(saved.money))) }
  end
  return saved
end

-- The profile whose game Player holds (its index), so that no other profile's switch saves it.
local gameOwner

-- The game's standing as its save on disk holds it, which its line on the high scores shows
-- (LogStanding): the key of that line, the weeks, the money and the rank of the save last written
-- or loaded. A save that could not be written leaves it as it was, so that the line never shows a
-- week the save lacks. Nil while the game has no save; its key nil while the game's own key is in
-- none and no line is known to be its.
local savedStanding

function SavedStanding()
  return savedStanding
end

local function NoteSaved(player, key)
  savedStanding = { key = key, time = player.time, money = player.money, rank = player.rank }
end

-- A key as the game makes them (NewGameKey), or nil.
local function GameKey(key)
  if type(key) == "string" and string.find(key, "^%x+$") then return key end
end

-- The keys of the games the other saves in the player's folder hold, separated by blanks: their
-- lines on the high scores are theirs. A save that cannot be read safely is passed over.
local function OtherGamesKeys(except, onDisk)
  local keys = {}
  for name in pairs(onDisk) do
    local file = name .. ".quill3"
    if name ~= string.lower(except) and FileTrouble(file) == "" then
      local other = ParseSave(ReadFromFile(file))
      local key = type(other) == "table" and GameKey(other.gameKey)
      if key then table.insert(keys, key) end
    end
  end
  return table.concat(keys, " ")
end

-- The profile's save: the one it last wrote (a renamed profile keeps its game), else a new game
-- under a name that no other profile keeps and no file has, so that no profile ever starts on a
-- game it did not write. No two profiles share a save: a name another profile keeps is replaced by
-- a new one (a save two profiles shared, from before, is read, and written from then on under the
-- new name).
function Player:LoadGame()
  local taken, onDisk = ProfilesSaves(GetCurrentUser()), SavesOnDisk()
  local readName = LoadGameString()
  local saveName = readName
  if readName == "" then
    saveName = OwnSaveName(SaveNameAfter(GetCurrentUserName()), taken, onDisk)
  elseif taken[string.lower(readName)] then
    saveName = OwnSaveName(readName, taken, onDisk)
  end
  saveTrouble = nil
  -- One the disk cannot tell of is read all the same, which says why it cannot be and keeps it
  -- aside, rather than taken for missing and written over.
  local there = readName ~= "" and HasSave(onDisk, readName) ~= false
  if readName ~= "" and not there then
    local file = readName .. ".quill3"
    local place = SaveFilePath(file)
    if FileTrouble(file) == "folder" then
      -- Kept under its name: the player is told what stands in the way rather than the game going
      -- elsewhere unsaid.
      LogNote("The save " .. place .. " of " .. ShownName(GetCurrentUserName()) ..
        " is a folder; a new game starts under that name, and cannot be saved while the folder is there")
      saveTrouble = { "save_blocked_title", GetString("save_folder", string.lower(file)) }
    else
      LogNote("The save " .. place .. " of " .. ShownName(GetCurrentUserName()) ..
        " is missing; a new game starts under that name")
    end
  end
  local saved = there and ReadSave(readName)
  -- Nothing of the game held before stays: every value comes from the save or a new game.
  for k, v in pairs(self) do
    if type(v) ~= "function" then self[k] = nil end
  end
  for k, v in pairs(saved or NewPlayer()) do self[k] = v end
  -- The key by which the game's one line on the high scores is known, kept in its save. A save
  -- from before keys takes over its player's line of those days (earlier games kept one line a
  -- player), unless that cannot be told from the player's other games' lines; else, as a new
  -- game, it gets a key of its own.
  local key = GameKey(self.gameKey)
  if saved and not key then
    key = LineBeforeKeys(OtherGamesKeys(readName, onDisk))
    if key ~= "" then
      LogNote("High scores: the game of " .. SaveFilePath(readName .. ".quill3") .. ", saved before games had keys, takes over the line of " ..
        ShownName(GetCurrentUserName()))
    else
      key = nil
    end
  end
  self.gameKey = key or NewGameKey()
  self.saveName = saveName
  gameOwner = GetCurrentUser()
  savedStanding = nil
  if saved then NoteSaved(self, key) end
  -- The line brought to the save as loaded: a save that worked at the end of a run, after some
  -- that failed, left the line behind it.
  LogStanding()
end

-- Whether the last write of a save's name to the preferences failed: the name is then held only
-- in memory, and is written again with the next save until a write takes it.
local saveNamePending = false

-- Writes the game held to its save (atomically: the previous save stays whole until the new one
-- replaces it), and the save's name to the profile when it is new there. False when a file could
-- not be written; the failure is noted for the player (TellSaveFailure).
-- A profile that names no save yet has the name written first: a crash between the two writes
-- then leaves it naming a save not yet written (it starts anew, as it would have), never a save
-- that no profile names, which the next start would pass by for a new game under another name.
-- One that names another save (shared with a profile, from before) names it until the new one is
-- written, so a crash between leaves it the game it had.
-- Players gone from the disk (the game's folder removed, made again by this save) are written
-- first as well, each profile naming what it named: a crash after the save leaves its player.
function Player:SaveGame()
  if not self.saveName then return true end
  if GetCurrentUser() ~= gameOwner then
    _ALERT("The game of profile " .. tostring(gameOwner) .. " is not saved under profile " .. GetCurrentUser())
    return true
  end
  local named = LoadGameString()
  local nameFirst = named == "" or (named == self.saveName and saveNamePending)
  local nameWritten = true
  if nameFirst or PlayersFileMissing() then
    local first = nameFirst and self.saveName or named
    nameWritten = SaveGameString(first)
    if first == self.saveName then saveNamePending = not nameWritten end
  end
  if not WriteToFile(self.saveName .. ".quill3", SaveText(self)) then return false end
  NoteSaved(self, self.gameKey)
  if not nameFirst and named ~= self.saveName then
    nameWritten = SaveGameString(self.saveName)
    saveNamePending = not nameWritten
  end
  return nameWritten
end

-- Notices about the files waiting to be shown, the first due first, and whether a flow shows
-- them now.
local filesNotices, showingFilesNotices = {}, false

-- Shows the files notices waiting, one after the other in the order they came (those that come
-- while one is up too), never one over another. What the screen below was to return stays its own.
local function ShowFilesNotices()
  if showingFilesNotices then return end
  showingFilesNotices = true
  local returned = gReturnValue
  while table.getn(filesNotices) > 0 do
    local notice = table.remove(filesNotices, 1)
    gNoticeTitle, gNoticeText, gNoticeTone, gNoticeUndated, gNoticePlace =
      notice.title, "#" .. notice.text, nil, true, notice.place
    DoModal("ui/notice.lua")
  end
  gNoticeUndated, gNoticePlace, gReturnValue = nil, nil, returned
  showingFilesNotices = false
end

-- A notice over the screen, without the game's date (it is about the files, not the business),
-- with the place it concerns under its text when there is one (not nil nor ""), after those
-- already waiting.
local function ShowFilesNotice(title, text, place)
  if place == "" then place = nil end
  table.insert(filesNotices, { title = title, text = text, place = place })
  InFlow(ShowFilesNotices)
end

-- Why the player's files could not be written, in the player's words.
local function SaveFailureReason(reason)
  return GetString("save_reason_" .. reason)
end

-- The notice's text for files that could not be written: what could not be (the game, the
-- players, both) and why. Without a folder from the system nothing is saved for the rest of the
-- run, and the notice says so rather than promising a later save; nor is anything once another
-- copy took the folder.
local function SaveFailureText(reason)
  if reason == "taken" then return GetString("save_taken") end
  local label = { game = "save_failed", prefs = "prefs_save_failed", both = "both_save_failed" }
  local text = label[FailedSaveFiles()] or "save_failed"
  if reason == "nofolder" then text = text .. "_nofolder" end
  return GetString(text, SaveFailureReason(reason))
end

-- Tells the player, in a notice over the screen, that their game or the preferences could not be
-- written and why: each file once for a run of its failures, not at every later week, whatever
-- was told of the other; a write of that file that works again lets its next failure be told.
-- Both due at once are told one after the other (in one notice when they failed alike).
function TellSaveFailure()
  local reason = TakeSaveFailure(false)
  while reason ~= "" do
    ShowFilesNotice("save_failed_title", SaveFailureText(reason), SaveFailurePlace(reason))
    reason = TakeSaveFailure(false)
  end
end

-- Tells the player, in a notice over the screen, what the game just loaded found wrong with its
-- save: what was wrong, what was kept and where, and what the game goes on with. Once.
function TellSaveTrouble()
  if saveTrouble then
    ShowFilesNotice(saveTrouble[1], saveTrouble[2])
    saveTrouble = nil
  end
end

-- Progress counted (a week, money, a port opened, the world left) is written at once, so that a
-- crash or a kill loses at most the round or journey under way.
function SaveProgress()
  Player:SaveGame()
  TellSaveFailure()
end

-- A change of the players refused because a file could not be written: nothing changed, and the
-- player hears which file (the game held, the players, both) and why, each time (it answers what
-- they asked for).
local function TellProfilesUnchanged()
  local reason = TakeSaveFailure(true)
  if reason == "" then reason = "other" end
  local label = { game = "profiles_game_failed", both = "profiles_both_failed" }
  ShowFilesNotice("save_failed_title", GetString(label[FailedSaveFiles()] or "profiles_failed",
    SaveFailureReason(reason)), SaveFailurePlace(reason))
end

-- Every change of the current profile goes through here: the game held is saved under its own
-- profile first, then the change is made and the game of the profile then current is loaded (a
-- new game when it has none). A game held that cannot be saved would be lost with the change:
-- then nothing changes (false).
local function ChangeProfile(change, argument)
  if not Player:SaveGame() then
    TellProfilesUnchanged()
    return false
  end
  change(argument)
  Player:LoadGame()
  TellSaveTrouble()
  TellSaveFailure()
  return true
end

-- Makes player n current; choosing the one playing keeps the game and applies the profile's
-- sound settings again.
function SwitchProfile(n)
  if n == GetCurrentUser() then
    SetCurrentUser(n)
    TellSaveFailure()
  else
    ChangeProfile(SetCurrentUser, n)
  end
end

-- A new player, who plays from now on.
function CreateProfile(name)
  ChangeProfile(CreateNewUser, name)
end

-- A deleted profile's save goes, as the question before it said, but stays beside as
-- NAME.quill3.deleted (or NAME.quill3.deleted.2, ...: a copy deleted before stays too), so that a
-- slip can still be mended by hand; a save another profile keeps too (shared from before) stays.
-- A save named but never written (its writes failed) leaves nothing to keep: the file map lists
-- the name all the same. The copy's name, or "" when none was made.
local function SetAsideSave(name)
  local key = string.lower(name)
  if name == "" or ProfilesSaves(-1)[key] or HasSave(SavesOnDisk(), name) == false then return "" end
  if FileTrouble(name .. ".quill3") == "missing" then return "" end
  local place = SaveFilePath(name .. ".quill3")
  local copy = KeepAside(name .. ".quill3", name .. ".quill3.deleted")
  if copy == "" then
    LogNote("The save " .. place .. " of a deleted player stays under its name; no player keeps it")
  end
  return copy
end

-- Removes player n and its save, both or neither: the game played is saved first (so the copy
-- kept beside is the latest), the profile goes from the preferences in one write, which names
-- the save, and only once that write is done is the save set aside (a game ended between the
-- two sets it aside at its next start: FinishDeletion). When the preferences cannot be written
-- nothing changes and the player hears why. The one made current (the one before, or the last
-- left) plays.
function RemoveProfile(n)
  Player:SaveGame()
  -- Read after the save, which names a save made for the first time.
  local saveName = LoadUserGameString(n)
  local ownGame = n == gameOwner
  if not DeleteUser(n) then
    TellProfilesUnchanged()
    return false
  end
  -- The game held went with its player: a save of it that failed is nobody's to hear of, and the
  -- next player's saves that fail are told as their own.
  if ownGame then ForgetGameSaveFailure() end
  SetAsideSave(saveName)
  TakeDeletedSave()
  Player:LoadGame()
  TellSaveTrouble()
  TellSaveFailure()
  return true
end

-- The save of a player deleted as the game last ended, before it was set aside, is set aside
-- now; one a player keeps again (or none on the disk) stays as it is.
local function FinishDeletion()
  local name = TakeDeletedSave()
  if name == "" then return end
  local place = SaveFilePath(name .. ".quill3")
  local copy = SetAsideSave(name)
  if copy ~= "" then
    LogNote("The save " .. place .. " of a player deleted as the game last ended is kept aside now, as " .. copy)
  end
end

-- The window's close button and the menu's Quit.
function AskQuit()
  PostMessage(CreateNamedMessage(kQuitNow, "quit"))
end

-- A script error, shown without waiting (the flow that would wait may be the one that failed).
function LuaErrorMessage(text)
  PushModal("ui/error")
  MakeDialog {
    SetStyle { font = gBodyFont },
    Bitmap { name = "shade", x = 0, y = 0, image = "ui/kit/overlay_modal.png" },
    Panel { name = "errorpanel", x = kCenter, y = kCenter, w = 560, h = 300,
      Text { name = "errortitle", x = 20, y = 20, w = 520, h = 40, label = "error_title",
        padding = kHAlignCenter, font = { "fonts/title.mvec", 28, kCherry } },
      Text { name = "errortext", x = 30, y = 80, w = 500, h = 140, font = gSmallFont },
      NoticeOk { name = "errorclose", x = 200, y = 240, text = "error_close", close = true },
    },
  }
  SetLabel("errortext", PlainText(text))
end

function ShowSampleDialogs(which)
  ReadFile("ui/sample_dialog.lua")
  ReadFile("ui/widget_dialog.lua")
  gSampleOpened = 0
  while true do
    gSampleOpened = gSampleOpened + 1
    if which == "widgets" then
      ShowWidgetDialog()
    else
      ShowSampleDialog()
    end
  end
end

return function()
  local sample = GetConfig("sampledialog", "")
  if sample ~= "" then
    ShowSampleDialogs(sample)
  end
  -- Preferences that are there but cannot be read are not taken for none, nor damaged ones for
  -- whole: the player is told what was wrong, what was kept and where, and what the game goes on
  -- with.
  gPrefsTrouble, gUnreadablePrefs = GetPrefsTrouble(), GetUnreadablePrefs()
  if gPrefsTrouble ~= "" then
    DoModal("ui/prefs_unreadable.lua")
  end
  FinishDeletion()
  if GetNumUsers() == 0 then
    gNameMode = "first"
    local name = DoModal("ui/profile_name.lua")
    CreateNewUser(name or GetString("default_player"))
  end
  LoadGameData()
  -- Players the preferences still hold, but none of them current (the current one was lost with
  -- the damage): one of them is chosen, or a new one made, as at a first start.
  while GetCurrentUser() < 0 do
    gProfilesChoose = true
    local chosen = DoModal("ui/profiles.lua")
    gProfilesChoose = nil
    if chosen then SetCurrentUser(chosen) end
  end
  if gameOwner ~= GetCurrentUser() then
    Player:LoadGame()
  end
  -- What the save was found to be, and a profile the preferences could not take (the first
  -- player's, written just now), are told over the menu.
  TellSaveTrouble()
  TellSaveFailure()
  if SoundEvent then
    SoundEvent("menu_music")
  end
  while true do
    DoModal("ui/menu.lua")
  end
end
