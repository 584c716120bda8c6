#pragma once
// The help: a page per dialog template that has a topic of its own, a guide page for the few
// dialogs without one that a guide explains (the object dialogs, the Log page, API In Use), and
// a default page for the rest (the main window, file dialogs, message boxes). Pages are HTML
// files in the "help" folder beside the program: "<topic>.html", the guides' own names and
// "index.html".

#include <cstdint>
#include <string>

namespace orvo::app {

// The help commands that reach WinHelp.
enum HelpCommand : unsigned {
  HELP_CONTEXT = 0x0001,  // `data` names a dialog: 0x20000 plus its template number
  HELP_FINDER = 0x000B,   // the default page
};

inline constexpr std::uint32_t kHelpDialogBase = 0x20000;
inline constexpr const char* kHelpFolder = "help";
inline constexpr const char* kDefaultHelpPage = "index.html";

// The topic of a dialog template; 0 (the default page) for a template without one.
int HelpTopicOfTemplate(int dialogTemplate);
// The topic that WinHelp(data, command) shows; 0 for the default page.
int HelpTopicOf(std::uint32_t data, unsigned command);
// The page file name of a topic ("1025.html"); the default page for 0.
std::string HelpPageName(int topic);
// The page file name that WinHelp(data, command) shows: the topic's page, else the guide page of
// the dialog, else the default page.
std::string HelpPageOf(std::uint32_t data, unsigned command);

}  // namespace orvo::app
