#pragma once

#include <optional>

#include "base/error.hpp"
#include "printing/document.hpp"

namespace tankwright::printing {

// The page a document gets for a requested size: A4 portrait when the width
// or height is 0 or less, as the PDF writer does.
PageSize documentPage(PageSize requested);

// Why a page of this size cannot be written as PDF (outside the writer's
// range of 3 to 14400 pt a side), or nothing.
std::optional<base::Error> pageSizeError(PageSize page);

}  // namespace tankwright::printing
