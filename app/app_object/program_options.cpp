/*
 * Scans the arguments once, holding the first unknown option as a provisional result that a later
 * help request still replaces, and supplies the usage text.
 */
#include "app/app_object/program_options.h"

namespace orvo::app {

ProgramOptions ReadProgramOptions(std::span<const std::string> arguments) {
  ProgramOptions options;
  for (const std::string& argument : arguments) {
    // Leaving at once drops an unknown option noted earlier: "-x --help" gives Help with an empty
    // unknownOption.
    if (argument == "--help" || argument == "-h") return ProgramOptions{ProgramRequest::Help, {}};
    // A lone "-" has size 1 and counts as plain, by the same test as in
    // CAppCommandLineInfo::ParseCommandLine, so both agree on what a flag is.
    const bool isOption = argument.size() > 1 && argument.front() == '-';
    // After the first unknown option the request is no longer Run, so "-x -y" keeps "-x" while the
    // loop goes on looking for help.
    if (isOption && options.request == ProgramRequest::Run) {
      options = ProgramOptions{ProgramRequest::UnknownOption, argument};
    }
  }
  return options;
}

const char* ProgramUsage() {
  return "usage: orvo [--help] [BEHAVIOUR_FILE]\n"
         "Orvodesk, the control program of the two-wheeled robot, with its window on the display.\n"
         "  BEHAVIOUR_FILE  a behaviour file (.rbt) to open; when a copy already runs for the same\n"
         "                  program folder, it is handed the file and this copy ends\n"
         "  --help, -h      print this text and exit\n"
         "Environment:\n"
         "  ORVO_HOME          the program folder (settings orvo.ini, log orvo.log, config.txt,\n"
         "                     objects/, behaviors/); default: the folder of the executable\n"
         "  ORVO_SERIAL_PORTS  the motor boards' serial ports, separated by ':'; default: the\n"
         "                     FTDI USB-serial converters found under /sys; set but empty: none\n"
         "  ORVO_SOUND_OUTPUT  the ALSA device for sound and speech (default: \"default\"), e.g.\n"
         "                     null on a machine without a sound card\n"
         "  ORVO_SOUND_INPUT   the ALSA device the speech and sound-level triggers listen to\n"
         "  ORVO_SIM_CAMERA    the simulated room's camera socket (orvo-motorsim --world prints it)\n"
         "  ORVO_SYNTHETIC_CAMERA  1 (or its options): a synthetic test camera\n"
         "  ORVO_CLIP_CAMERA   a video file played as a camera\n";
}

}  // namespace orvo::app
