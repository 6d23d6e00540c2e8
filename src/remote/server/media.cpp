#include "remote/server/media.h"

namespace remote::server {

void release_media(MediaInputs inputs) {  // NOLINT(performance-unnecessary-value-param): owned to be dropped
    inputs.commands->close();
}

}  // namespace remote::server
