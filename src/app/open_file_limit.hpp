#pragma once

namespace tankwright::app {

// Raises the soft limit of open files to the hard one, as the page's
// connections may need many more than the usual 1,024; a failure is logged
// and changes nothing else.
void raiseOpenFileLimit();

}  // namespace tankwright::app
