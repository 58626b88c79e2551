// The injector: compiles an inject script, places and emits its segments, patches them into
// the loaded image and writes the target file.
#pragma once

#include <string>

namespace varnoke {

class Engine;
class FileImage;
struct ScriptBuffer;

// Runs the inject script over image and writes the patched image to target_path. False on
// success; true on failure, which has been reported. The patched image stays in image.
bool RunInjector(Engine& engine, ScriptBuffer& inject_script, FileImage& image,
                 const std::string& target_path);

}  // namespace varnoke
