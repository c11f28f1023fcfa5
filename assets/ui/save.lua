-- The player's save as plain lines, one value each: "money=n:1200", "supply.cocoa=n:8",
-- "portName=s:harbour", between a first line that names the format and, from its second version
-- on, a last line that closes it, so that a save whose end was lost is known for one. The week,
-- the money, the rank and the home port come first, the rest sorted after them, so that a save cut
-- short keeps what matters most. Reading a save never runs it: a damaged or hostile file gives nil
-- (or loses its bad lines, which it counts, and names the values it doubts) and the game goes on
-- with a new player. Saves written sorted throughout, as before, read the same, and so does a save
-- whose lines a Windows editor ended with CR LF. A string's line ends are written escaped, CR too,
-- so that no line end an editor changes is the string's own.
local kSaveVersion = 2
kSaveHeader = "quill3 save " .. kSaveVersion
kSaveEnd = "quill3 end"
-- The first version, without the closing line: read as it always was.
local kFirstHeader = "quill3 save 1"
local kMaxDepth = 4
-- Written first, in this order: top-level values, which a new game's stand in for when lost.
local kLeadingKeys = { "time", "money", "rank", "portName" }

local function Escape(s)
  s = string.gsub(s, "\\", "\\\\")
  s = string.gsub(s, "\r", "\\r")
  return (string.gsub(s, "\n", "\\n"))
end

local kEscaped = { n = "\n", r = "\r" }

local function Unescape(s)
  return (string.gsub(s, "\\(.)", function(c) return kEscaped[c] or c end))
end

-- The place of a key among the leading ones, or nil.
local function IsLeadingKey(key)
  for i, name in ipairs(kLeadingKeys) do
    if key == name then return i end
  end
end

-- A number as the game writes it: any other text of the same number ("1e3", "+5", " 5", "5.0") was
-- written by hand or damaged.
local function NumberText(v)
  return string.format("%.17g", v)
end

local function AddLines(lines, prefix, t, depth)
  for k, v in pairs(t) do
    local key = tostring(k)
    if string.find(key, "^[%w_]+$") then
      local path = prefix .. key
      local kind = type(v)
      if kind == "number" then
        table.insert(lines, path .. "=n:" .. NumberText(v))
      elseif kind == "string" then
        table.insert(lines, path .. "=s:" .. Escape(v))
      elseif kind == "boolean" then
        table.insert(lines, path .. "=b:" .. tostring(v))
      elseif kind == "table" and depth < kMaxDepth then
        AddLines(lines, path .. ".", v, depth + 1)
      end
    end
  end
end

-- The table's numbers, strings and booleans (and those of its tables, a few levels down) as
-- the text of a save.
function SaveText(t)
  local lines = {}
  AddLines(lines, "", t, 1)
  table.sort(lines)
  local leading, rest = {}, { kSaveHeader }
  for _, line in ipairs(lines) do
    local _, _, key = string.find(line, "^([^=]*)=")
    local at = IsLeadingKey(key)
    if at then leading[at] = line else table.insert(rest, line) end
  end
  for i = table.getn(kLeadingKeys), 1, -1 do
    if leading[i] then table.insert(rest, 2, leading[i]) end
  end
  table.insert(rest, kSaveEnd)
  return table.concat(rest, "\n") .. "\n"
end

-- Keys written as whole numbers come back as numbers; every other key stays a string.
local function Key(part)
  local n = tonumber(part)
  if n and string.find(part, "^%d+$") and tostring(n) == part then return n end
  return part
end

local function IsPath(path)
  return not string.find(path, "^%.") and not string.find(path, "%.$") and not string.find(path, "%.%.")
end

-- A line's value, or nil when it cannot be read; and whether its text is one the game never writes
-- for it (a number in another form, a NUL byte, which no text of the game holds).
local function Value(text)
  local kind, rest = string.sub(text, 1, 2), string.sub(text, 3)
  if kind == "n:" then
    local n = tonumber(rest)
    return n, n ~= nil and NumberText(n) ~= rest
  end
  if kind == "s:" then return Unescape(rest), string.find(rest, "%z") ~= nil end
  if kind == "b:" then
    if rest == "true" then return true elseif rest == "false" then return false end
  end
  return nil
end

local function StartsWith(text, start)
  return string.sub(text, 1, string.len(start)) == start
end

-- The version of the format a save's first line names when it is later than this game's
-- (a newer game wrote it: it is no damaged save), else nil.
function NewerSaveVersion(text)
  if type(text) ~= "string" then return nil end
  local _, _, version = string.find(text, "^quill3 save (%d+)\r?\n")
  if not version then _, _, version = string.find(text, "^quill3 save (%d+)$") end
  version = tonumber(version)
  if version and version > kSaveVersion then return version end
  return nil
end

-- Puts the value at the keys' place in t. Where the save already put something on the way (a value
-- where this line wants a table) or in that place, the line says it twice: the number of keys to
-- that place, else nil.
local function Put(t, keys, value)
  local depth, twice = table.getn(keys), nil
  for i = 1, depth - 1 do
    local have = t[keys[i]]
    if type(have) ~= "table" then
      if have ~= nil then twice = i end
      t[keys[i]] = {}
    end
    t = t[keys[i]]
  end
  if t[keys[depth]] ~= nil then twice = depth end
  t[keys[depth]] = value
  return twice
end

-- The table a save's text holds, the number of its lines that could not be read (each lost with
-- what it held), whether it has its end (a save of the first version is taken to: it had no
-- closing line), and, where lines may have been lost at its end, its greatest whole line after
-- the leading top-level values ("" for none): those lines are written sorted (before, the whole
-- save was), so what sorts after that one may have gone with the end, besides top-level values
-- (nil when the end is there). Nil when the text is no save. A save without its end may have lost
-- its last line in part: a last line without its line end is left out, as a cut value is no value.
-- Lines ended with CR LF read as lines ended with LF.
-- Then what the game cannot have written, which a save changed by hand or damaged holds: the
-- values it doubts, by their paths, each with its keys (given twice, in two lines or as a value
-- and a table; or in a text the game never writes), which stand in the table as read for the
-- caller to replace; and the number of lines after its closing line, whose values are not taken:
-- the save ended there.
function ParseSave(text)
  if type(text) ~= "string" then return nil end
  text = string.gsub(text, "\r\n", "\n")
  local body, ended, after = nil, nil, ""
  if StartsWith(text, kFirstHeader .. "\n") then
    body, ended = string.sub(text, string.len(kFirstHeader) + 2), true
  elseif StartsWith(text, kSaveHeader .. "\n") then
    body = string.sub(text, string.len(kSaveHeader) + 2)
    local close = "\n" .. kSaveEnd .. "\n"
    local at = string.find("\n" .. body, close, 1, true)
    ended = at ~= nil
    if ended then
      after = string.sub(body, at + string.len(close) - 1)
      body = string.sub(body, 1, at - 1)
    else
      local _, _, whole = string.find(body, "^(.*\n)")
      body = whole or ""
    end
  else
    return nil
  end
  local result, unread, greatest, leading, doubtful = {}, 0, "", true, {}
  for line in string.gfind(body, "[^\n]+") do
    -- The leading values stand before the sorted lines: they say nothing of what a cut took.
    local _, _, key = string.find(line, "^([^=]*)=")
    leading = leading and IsLeadingKey(key)
    if not leading and line > greatest then greatest = line end
    local _, _, path, rest = string.find(line, "^([%w_%.]+)=(.*)$")
    local value, odd
    if path then value, odd = Value(rest) end
    local parts, keys = {}, {}
    if value ~= nil then
      for part in string.gfind(path, "[^%.]+") do
        table.insert(parts, part)
        table.insert(keys, Key(part))
      end
    end
    local depth = table.getn(parts)
    if depth >= 1 and depth <= kMaxDepth and IsPath(path) then
      local twice = Put(result, keys, value)
      if twice then
        local place = {}
        for i = 1, twice do place[i] = keys[i] end
        doubtful[table.concat(parts, ".", 1, twice)] = place
      elseif odd then
        doubtful[path] = keys
      end
    else
      unread = unread + 1
    end
  end
  local lostAfter = greatest
  if ended and StartsWith(text, kSaveHeader .. "\n") then lostAfter = nil end
  local afterEnd = 0
  for _ in string.gfind(after, "[^\n]+") do afterEnd = afterEnd + 1 end
  return result, unread, ended, lostAfter, doubtful, afterEnd
end
