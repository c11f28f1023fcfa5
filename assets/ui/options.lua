-- The options screen: effects, music and ambience levels and sound off (each heard at once),
-- and full screen, which switches as the dialog closes with OK: a display switched under the
-- open dialog would move it away from the pointer, and the next click would land elsewhere.
-- OK keeps every control's choice; Cancel (and Escape) puts back what the dialog opened with.
-- The full-screen box shows the display as it is: Alt+Enter under the open dialog switches the
-- display at once and the box with it, and Cancel leaves that switch alone (it was the player's
-- own, made outside the dialog's controls); OK makes the display what the box shows.
local opened = {}

local function Keep()
  SaveVolumes()
  if GetButtonToggleState("fullscreen") ~= IsDisplayFullScreen() then ToggleFullScreen() end
  CloseWindow()
end

local function PutBack()
  if GetButtonToggleState("mutebox") ~= opened.mute then ToggleSoundMute() end
  SwitchProfile(GetCurrentUser())  -- the stored levels heard again
  CloseWindow()
end

MakeDialog {
  SetStyle { font = gBodyFont },
  Backdrop("ui/kit/backdrop_screen.png"),
  Panel { name = "optionspanel", x = 160, y = 90, w = 480, h = 420,
    OptionsWindow { name = "options", x = 0, y = 0, w = 480, h = 420,
      Text { name = "optionstitle", x = 0, y = 18, w = 480, h = 44, label = "options_title", padding = kHAlignCenter,
        font = gTitleFont },
      Text { name = "sfxleveltext", x = 40, y = 90, w = 130, h = 24, label = "options_sfx", padding = kVAlignCenter },
      KitSlider { name = "sfxlevelslider", x = 180, y = 91, w = 250, h = 22 },
      Text { name = "musicleveltext", x = 40, y = 140, w = 130, h = 24, label = "options_music", padding = kVAlignCenter },
      KitSlider { name = "musiclevelslider", x = 180, y = 141, w = 250, h = 22 },
      Text { name = "ambientleveltext", x = 40, y = 190, w = 130, h = 24, label = "options_ambient",
        padding = kVAlignCenter },
      KitSlider { name = "ambientlevelslider", x = 180, y = 191, w = 250, h = 22 },
      KitCheck { name = "fullscreen", x = 40, y = 250, text = "options_fullscreen" },
      KitCheck { name = "mutebox", x = 40, y = 290, text = "options_mute", command = function() ToggleSoundMute() end },
      KitButton { name = "optionsok", x = 70, y = 352, size = "m", gold = true, text = "options_ok", default = true,
        command = Keep },
      KitButton { name = "optionscancel", x = 250, y = 352, size = "m", text = "options_cancel", cancel = true,
        command = PutBack },
    },
  },
}

-- The window filled its boxes from the profile and the display as it was made.
opened.mute = GetButtonToggleState("mutebox")
