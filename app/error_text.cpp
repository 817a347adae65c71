/*
 * Rethrows the current error to find its type and flattens its text to one line.
 */
#include "app/error_text.h"

#include <new>

std::string CurrentErrorText() {
    std::string text;
    try {
        throw;
    } catch (const Exception& error) {
        text = error.message();
    } catch (const std::bad_alloc&) {
        text = SOutOfMemory;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
        text = "Unknown error";
    }
    // A CRLF pair becomes one space; the loop below would make two.
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, " ");
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}
