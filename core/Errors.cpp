// Exception base: keeps the message and the address of the code that raised it.
#include "core/Errors.h"

#include <utility>

__attribute__((noinline)) Exception::Exception(std::string message)
    : message_(std::move(message)), addr_(__builtin_extract_return_addr(__builtin_return_address(0)))
{
}

std::string AddFullStop(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}
