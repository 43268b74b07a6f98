// The one source of every layer's link check (cmake/Vordo.cmake): the
// objects under test come whole from the library, this file adds nothing.
