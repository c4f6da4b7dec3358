// The wording of the data-access layer's failures.
#include "data/LayerMessage.h"

#include "core/Errors.h"

std::string LayerMessage(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string QuotedPath(const std::string& path)
{
    return "'" + path + "'";
}

void ThrowLayerError(const std::string& message)
{
    throw EOleException(LayerMessage(message));
}
