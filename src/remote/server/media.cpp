#include "remote/server/media.h"

namespace remote::server {

void release_media(MediaInputs inputs) {
    inputs.commands->close();
}

}  // namespace remote::server
