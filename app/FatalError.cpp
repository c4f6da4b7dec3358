// The fatal box: its text, from the exception that escaped the entry, and the box.
#include "app/FatalError.h"

#include "core/Translation.h"

#include "core/Errors.h"
#include "ui/ApplicationTitle.h"
#include "ui/MessageBoxes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <typeinfo>

namespace {

// A path without a slash is returned whole; "/usr/bin/gridloader" gives "gridloader".
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Demangled(const char* name)
{
    int status = 0;
    // The result is allocated with malloc, so it is copied into a string and then freed. On
    // failure it is null: the raw name is used and free does nothing.
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && plain ? plain : name;
    std::free(plain);
    return result;
}

} // namespace

// An empty message stays empty rather than becoming a lone full stop.
std::string FatalMessageLine(const std::string& message)
{
    return !message.empty() && message.back() != '.' ? message + "." : message;
}

std::string FatalErrorText(std::exception_ptr error)
{
    std::string className = "Exception";
    std::string message;
    void* address = nullptr;
    try {
        // Rethrowing is how the stored exception's type is found, so error must not be null. Only
        // the Exception handler sets an address.
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        className = e.ClassName();
        message = e.Message();
        address = e.ExceptAddr();
    } catch (const std::exception& e) {
        className = Demangled(typeid(e).name());
        message = e.what();
    } catch (...) {
        className = TRANSLATE("FatalError", "unknown exception");
    }

    // Where the raising code lies: the module's file and its load address.
    std::string module = BaseName(ExecutableFileName());
    // Stays 0 when there is no address or dladdr finds no module; the text then names the
    // executable and "00000000".
    std::uintptr_t offset = 0;
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname) {
        if (info.dli_fname[0])
            module = BaseName(info.dli_fname);
        // Subtracting the load address makes the number independent of where the module was
        // loaded: 0x7F0000012345 with base 0x7F0000000000 prints as 00012345.
        offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    // Eight digits is a minimum width; a 64-bit offset takes at most 16 and the terminator, which
    // fits.
    char where[32];
    std::snprintf(where, sizeof where, "%08llX", static_cast<unsigned long long>(offset));
    return Translation::Fill(TRANSLATE("FatalError", "Exception %1 in module %2 at %3."), {className, module, where}) +
        "\n" + FatalMessageLine(message);
}

void ShowFatalBox(const std::string& text)
{
    ShowMessageBox({.caption = QString::fromUtf8(kApplicationErrorTitle),
                    .text = QString::fromStdString(text),
                    .icon = QMessageBox::Critical});
}
