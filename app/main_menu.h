// The menu bar of the main windows, the same in every program: File, Run
// and Help, each item bound to the window's handler of the same name.
#pragma once

#include <QMainWindow>
#include <QMenuBar>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/controls.h"

namespace app {

struct MenuPlace {
  std::string_view name;
  std::string_view caption;
};

template <class Window>
struct MenuItemPlace {
  std::string_view menu;
  std::string_view name;
  std::string_view caption;
  std::string_view handler;
  void (Window::*click)();
  std::string_view shortcuts;  // "" for none
  bool leavesEdit;             // a command that, like its button, takes the focused edit's text first
};

inline constexpr MenuPlace kMenus[] = {
    {"File1", "File"},
    {"Run1", "Run"},
    {"Help1", "Help"},
};

// In the order of the menus and of their items; a separator stands before an
// item whose caption is empty.
template <class Window>
inline constexpr MenuItemPlace<Window> kMenuItems[] = {
    {"File1", "OpenParameters1", "Open Parameters…", "OpenParametersClick", &Window::OpenParametersClick, "Ctrl+O",
     false},
    {"File1", "SaveParameters1", "Save Parameters As…", "SaveParametersClick", &Window::SaveParametersClick,
     "Ctrl+S", true},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "ExportSpectrum1", "Export Spectrum…", "ExportSpectrumClick", &Window::ExportSpectrumClick, "Ctrl+E",
     false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "OpenMeasured1", "Open Measured Spectrum…", "OpenMeasuredClick", &Window::OpenMeasuredClick, "Ctrl+M",
     false},
    {"File1", "ClearMeasured1", "Clear Measured Spectrum", "ClearMeasuredClick", &Window::ClearMeasuredClick, "",
     false},
    {"File1", "", "", "", nullptr, "", false},
    {"File1", "Exit1", "Exit", "Exit1Click", &Window::Exit1Click, "", false},
    {"Run1", "Calculate1", "Calculate", "CalculateClick", &Window::CalculateClick, "F5; Ctrl+R", true},
    {"Run1", "Plot1", "Plot", "PlotButtonClick", &Window::PlotButtonClick, "F6; Ctrl+L", true},
    {"Run1", "Print1", "Print…", "PrintButtonClick", &Window::PrintButtonClick, "Ctrl+P", true},
    {"Run1", "", "", "", nullptr, "", false},
    {"Run1", "Fit1", "Fit…", "FitClick", &Window::FitClick, "Ctrl+F", true},
    {"Run1", "Scan1", "Scan…", "ScanClick", &Window::ScanClick, "Ctrl+K", true},
    {"Run1", "Series1", "Series…", "SeriesClick", &Window::SeriesClick, "", true},
    {"Help1", "About1", "About", "About1Click", &Window::About1Click, "", false},
    {"Help1", "Help2", "Help", "Help2Click", &Window::Help2Click, "", false},
    {"Help1", "UserGuide1", "User Guide", "UserGuideClick", &Window::UserGuideClick, "F1", false},
};

// Builds the window's menu bar; returns its items by name. A command that
// takes the focused edit's text first calls `leaveFocusedEdit` before it runs.
template <class Window>
std::map<std::string, QAction*, std::less<>> AddMainMenus(Window* window,
                                                          const std::function<void()>& leaveFocusedEdit) {
  std::map<std::string, QAction*, std::less<>> actions;
  QMenuBar* bar = window->menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  for (const MenuPlace& place : kMenus) {
    QMenu* menu = platform::AddMenu(bar, place.name, place.caption);
    for (const MenuItemPlace<Window>& item : kMenuItems<Window>) {
      if (item.menu != place.name) continue;
      if (item.click == nullptr) {
        menu->addSeparator();
        continue;
      }
      actions[std::string(item.name)] = platform::AddMenuItem(
          menu, item.name, item.caption, item.handler,
          [window, item, leaveFocusedEdit] {
            if (item.leavesEdit) leaveFocusedEdit();
            (window->*item.click)();
          },
          item.shortcuts);
    }
  }
  return actions;
}

}  // namespace app
