#pragma once
// The web view's token rule: with a token set, a request carries it as a bearer token or as the
// query parameter `token` (for a link or a browser that cannot set the header). The comparison
// takes the same time wherever the texts differ, so the answer's timing tells nothing of it.
//   token "s3cret": "Authorization: Bearer s3cret" => accepted    ?token=s3cret => accepted
//                   "Bearer s3cre", "Basic s3cret", none          => refused
//   token "": every request is accepted

#include <string_view>

#include "web/web_request.hpp"

namespace web {

bool TokenAccepted(const WebRequest& request, std::string_view token);

}  // namespace web
