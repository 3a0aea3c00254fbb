// Making a missing store: never clobbering one that is there or that another process
// is making at the same moment.
#pragma once

#include <string>

namespace standin {

// When nothing exists at `path`, writes the default configuration to a temporary file in
// the same folder, makes it durable and publishes it under `path` with link(), which
// fails rather than replace a store another process published meanwhile (that one is
// then used). A missing folder is not created. Throws EngineFailure.
void createStoreIfMissing(const std::string &path);

}  // namespace standin
