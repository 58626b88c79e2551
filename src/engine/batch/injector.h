// The injector: compiles the engine's inject script, places and emits its segments, patches
// them into the loaded image and writes the target file.
#pragma once

#include <string>

#include "engine/status.h"

namespace varnoke {

class Engine;
class FileImage;

// Runs engine.InjectScript() over image and writes the patched image to target_path. Failed
// after the failure has been reported (or after a stop). The patched image stays in image.
Status RunInjector(Engine& engine, FileImage& image, const std::string& target_path);

}  // namespace varnoke
