/*
 * Joins a redirect's target from two halves in different states: a decoded path that must be
 * encoded once, and a query still encoded, where a second encoding would turn "%20" into "%2520".
 */
#include "web/location.hpp"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/pchars.hpp>

namespace tankwright::web {

std::string redirectLocation(std::string_view path, const request::Request& r) {
  std::string location = boost::urls::encode(path, boost::urls::pchars + '/');
  if (!r.raw_query.empty()) location += "?" + r.raw_query;
  return location;
}

}  // namespace tankwright::web
