-- The world map: the ports the player knows (a click on one flies there, or opens the player's
-- own), a key to the pins it shows, and in the corner the ledger and the way back to
-- the menu. Closes with "port" to enter the player's port, nil for the menu. A journey under way
-- is never thrown away: Menu (and Escape) then waits for the airship to land, and says so.
gJourney = nil
gLeaveAfterJourney = nil

-- The key to the pins: each pin as the map draws it, small, and what it means; only the pins
-- this map shows (the ports' states do not change while it is open). A pin that is an animation
-- shows its first frame, the rest of its strip clipped away.
local kLegendFont = { "__DEFAULT", 14, kChocolate }
local kPinScale = 0.55
local kLegendPitch = 24

local function LegendEntry(name, y, meaning, ...)
  local icon = { name = name, x = 0, y = y, w = 24, h = 24 }
  for _, picture in ipairs(arg) do table.insert(icon, picture) end
  return Group {
    Window(icon),
    Text { name = name .. "text", x = 30, y = y, w = 124, h = 24, label = meaning, padding = kVAlignCenter,
      font = kLegendFont },
  }
end

local function Pin(image)
  return Bitmap { name = "pin", x = 0, y = 0, image = image, scale = kPinScale }
end

-- The pins a port's state draws, in the key's order; any state the map does not know draws the
-- closed pin, and a hidden port none.
local kLegendPins = {
  { state = "factory", name = "legendworks", meaning = "map_legend_works", image = "image/factory.png" },
  { state = "factory_stall", name = "legendidle", meaning = "map_legend_idle", image = "image/factory_idle.png" },
  { state = "shop", name = "legendshop", meaning = "map_legend_shop", image = "image/icon_shop.png" },
  { state = "new", name = "legendnew", meaning = "map_legend_new", image = "image/port_new.png" },
  { state = "open", name = "legendopen", meaning = "map_legend_open", image = "image/port_visited.png" },
  { state = "locked", name = "legendlocked", meaning = "map_legend_locked", image = "image/port_locked.png" },
}

local function MapLegend()
  local shown, here = {}, false
  for _, port in ipairs(_AllPorts) do
    local state = Player.portsAvailable[port.name] or ""
    if state ~= "hidden" then
      local known = false
      for _, pin in ipairs(kLegendPins) do known = known or pin.state == state end
      shown[known and state or "locked"] = true
      here = here or port.name == Player.portName
    end
  end
  local entries, y = {}, 0
  if here then
    table.insert(entries, LegendEntry("legendhere", y, "map_legend_here",
      Bitmap { name = "ring", x = 0, y = 0, image = "image/port_current.png", scale = 24 / 56 },
      Bitmap { name = "pin", x = 5, y = 5, image = "image/port_visited.png", scale = 14 / 40 }))
    y = y + kLegendPitch
  end
  for _, pin in ipairs(kLegendPins) do
    if shown[pin.state] then
      table.insert(entries, LegendEntry(pin.name, y, pin.meaning, Pin(pin.image)))
      y = y + kLegendPitch
    end
  end
  -- On the sea under the small island at the top left, clear of every port, label and journey
  -- (the panel's frame reaches 8 beyond it all round).
  local pins = { name = "maplegendpins", x = 8, y = 8, w = 154, h = y }
  for _, entry in ipairs(entries) do table.insert(pins, entry) end
  return Panel { name = "maplegend", x = 8, y = 204, w = 170, h = y + 16, Window(pins) }
end

MakeDialog {
  SetStyle { font = gBodyFont },
  MapWindow { name = "map", x = 0, y = 0, w = 800, h = 600, background = "image/worldmap",
    cloudY = 30, cloudTime = 60000, yFar = 0, yNear = 600, farScale = 0.8, nearScale = 1.1 },
  -- The title and its help on the sea at the top left, off the land beside it.
  Panel { name = "maptitle", x = 8, y = 8, w = 196, h = 84,
    Text { name = "maptitletext", x = 10, y = 2, w = 176, h = 32, label = "map_title",
      font = { "fonts/title.mvec", 26, kCocoa } },
    Text { name = "maphelp", x = 10, y = 36, w = 176, h = 40, label = "map_help", font = { "__DEFAULT", 14, kChocolate } },
  },
  MapLegend(),
  Panel { name = "mapbuttons", x = 16, y = 532, w = 348, h = 52,
    KitButton { name = "mapmenu", x = 8, y = 6, size = "m", text = "map_menu", cancel = true,
      command = function() LeaveMap(nil) end },
    LedgerButton(180, 6, "mapview"),
  },
}
