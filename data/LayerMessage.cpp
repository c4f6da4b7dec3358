// The wording of the data-access layer's failures.
#include "data/LayerMessage.h"

#include "data/DataError.h"

#include <cstdio>

std::string LayerMessage(std::string text)
{
    while (
        !text.empty() &&
        (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string Megabytes(std::uint64_t bytes)
{
    const double mb = double(bytes) / (1 << 20);
    char text[32];
    std::snprintf(text, sizeof text, mb < 10 ? "%.1f MB" : "%.0f MB", mb);
    return text;
}

std::string QuotedPath(const std::string& path)
{
    return "'" + path + "'";
}

void ThrowLayerError(const std::string& message)
{
    throw DataError(LayerMessage(message));
}
