// FFmpeg's text for one of its error codes.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace host {

inline std::string AvError(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace host
