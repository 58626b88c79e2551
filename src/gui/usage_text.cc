#include "gui/usage_text.h"

namespace varnoke::gui {

std::vector<std::string> UsageRows(const std::string& console, const std::string& gui) {
  return {
      "General usage:\n",
      "\nOne-time:\n",
      "-Obtain or create Batch and Inject scripts for the desired game",
      "-Carefully read and follow any instructions that came with the scripts",
      "-Select \"Run Batch\" from the \"File\" menu\n",
      "-Select the Batch File for splitting the desired data from the game\n",
      "-Follow any further prompts given by the Batch File\n",
      "-Optionally watch the console output\n",
      "-\"End Batch!\" indicates that the process is complete\n",
      "\nEvery-time:\n",
      "-Modify the game data as desired\n",
      "-Select \"Run Batch\" from the \"File\" menu\n",
      "-Select the Batch File for injecting the data into the game",
      "-Follow any further prompts given by the Batch File\n",
      "-Optionally watch the console output\n",
      "-\"End Batch!\" indicates that the process is complete\n",
      "-Test and play the modified game\n",
      "\nCall " + console + " with the name of a Batch File to run from the command-line\n",
      console + " with no parameter will call " + gui + ", which is this \"gui\"\n",
  };
}

}  // namespace varnoke::gui
