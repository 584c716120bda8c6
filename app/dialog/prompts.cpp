/*
 * Builds a notice with the default OK button and drops the answer.
 */
#include "app/dialog/prompts.h"

namespace orvo::app {

void Prompts::Notify(std::string text, PromptIcon icon) {
  MessageBoxRequest request;
  request.text = std::move(text);
  request.icon = icon;
  MessageBox(request);
}

}  // namespace orvo::app
