-- The world map: the ports the player knows (a click on one flies there, or opens the player's
-- own), a key to their pins under the title, and in the corner the ledger and the way back to
-- the menu. Closes with "port" to enter the player's port, nil for the menu. A journey under way
-- is never thrown away: Menu (and Escape) then waits for the airship to land, and says so.
gJourney = nil
gLeaveAfterJourney = nil

-- The key to the pins: each pin as the map draws it, small, and what it means. A pin that is an
-- animation shows its first frame, the rest of its strip clipped away.
local kLegendFont = { "__DEFAULT", 14, kChocolate }
local kPinScale = 0.55

local function LegendEntry(name, x, y, meaning, ...)
  local icon = { name = name, x = x, y = y, w = 24, h = 24 }
  for _, picture in ipairs(arg) do table.insert(icon, picture) end
  return Group {
    Window(icon),
    Text { name = name .. "text", x = x + 30, y = y, w = 110, h = 24, label = meaning, padding = kVAlignCenter,
      font = kLegendFont },
  }
end

local function Pin(image)
  return Bitmap { name = "pin", x = 0, y = 0, image = image, scale = kPinScale }
end

MakeDialog {
  SetStyle { font = gBodyFont },
  MapWindow { name = "map", x = 0, y = 0, w = 800, h = 600, background = "image/worldmap",
    cloudY = 30, cloudTime = 60000, yFar = 0, yNear = 600, farScale = 0.8, nearScale = 1.1 },
  Panel { name = "maptitle", x = 16, y = 16, w = 290, h = 152,
    Text { name = "maptitletext", x = 14, y = 6, w = 262, h = 32, label = "map_title",
      font = { "fonts/title.mvec", 26, kCocoa } },
    Text { name = "maphelp", x = 14, y = 38, w = 262, h = 20, label = "map_help", font = { "__DEFAULT", 14, kChocolate } },
    Window { name = "maplegend", x = 14, y = 64, w = 262, h = 80,
      LegendEntry("legendhere", 0, 0, "map_legend_here",
        Bitmap { name = "ring", x = 0, y = 0, image = "image/port_current.png", scale = 24 / 56 },
        Bitmap { name = "pin", x = 5, y = 5, image = "image/port_visited.png", scale = 14 / 40 }),
      LegendEntry("legendworks", 136, 0, "map_legend_works", Pin("image/factory.png")),
      LegendEntry("legendnew", 0, 28, "map_legend_new", Pin("image/port_new.png")),
      LegendEntry("legendopen", 136, 28, "map_legend_open", Pin("image/port_visited.png")),
      LegendEntry("legendlocked", 0, 56, "map_legend_locked", Pin("image/port_locked.png")),
    },
  },
  Panel { name = "mapbuttons", x = 16, y = 532, w = 348, h = 52,
    KitButton { name = "mapmenu", x = 8, y = 6, size = "m", text = "map_menu", cancel = true,
      command = function() LeaveMap(nil) end },
    LedgerButton(180, 6, "mapview"),
  },
}
