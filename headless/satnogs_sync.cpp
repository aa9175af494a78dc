#include "headless/satnogs_sync.hpp"

#include "forwarding/satnogs_fetch_text.hpp"
#include "forwarding/sids_setup.hpp"
#include "settings/satnogs_token.hpp"

namespace headless {

SatnogsSyncSetup SetUpSatnogsSync(const settings::Configuration& config,
                                  const std::string& capture_folder,
                                  const char* environment_token) {
  SatnogsSyncSetup setup;
  if (!config.satnogs_sync_min) return setup;
  SatnogsSyncPlan plan;
  plan.interval = std::chrono::minutes(*config.satnogs_sync_min);
  for (const auto* norad : {&config.sids.norad_peliko5, &config.sids.norad_orvanix}) {
    if (const auto id = settings::NoradId(norad->value_or(""))) plan.norads.push_back(*id);
  }
  if (plan.norads.empty()) {
    setup.problem =
        "SatNOGS DB sync off: neither NORAD_PELIKO5 nor NORAD_ORVANIX names a NORAD ID to fetch";
    return setup;
  }
  std::string error;
  if (environment_token != nullptr && *environment_token != '\0') {
    plan.token = settings::CleanSatnogsToken(environment_token, error);
  } else if (config.satnogs_db_token_file) {
    const settings::SatnogsToken file = settings::ReadSatnogsToken(*config.satnogs_db_token_file);
    if (!file.error.empty()) {
      setup.problem = "SatNOGS DB sync off: cannot read SATNOGS_DB_TOKEN_FILE " +
                      forwarding::EscapedText(*config.satnogs_db_token_file) + ": " + file.error;
      return setup;
    }
    plan.token = file.token;
  }
  if (!error.empty()) {
    setup.problem = "SatNOGS DB sync off: " + error;
    return setup;
  }
  if (plan.token.empty()) {
    setup.problem =
        "SatNOGS DB sync off: no token (SATNOGS_DB_TOKEN in the environment, or "
        "SATNOGS_DB_TOKEN_FILE in conf.ini)";
    return setup;
  }
  plan.folder = capture_folder;
  if (!plan.folder.empty() && plan.folder.back() != '/') plan.folder += '/';
  plan.folder += kSatnogsMirrorFolder;
  plan.api = config.satnogs_db_api.value_or(std::string(forwarding::kSatnogsDbApi));
  setup.plan = std::move(plan);
  return setup;
}

std::string SatnogsSyncStartLine(const SatnogsSyncPlan& plan) {
  std::string text = "SatNOGS DB: keeping ";
  for (std::size_t i = 0; i < plan.norads.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(plan.norads[i]);
  }
  return text + " in step every " + std::to_string(plan.interval.count()) + " min in " +
         forwarding::EscapedText(plan.folder);
}

SatnogsSync::SatnogsSync(SatnogsSyncPlan plan, Fetch fetch, Line line)
    : plan_(std::move(plan)), fetch_(std::move(fetch)), line_(std::move(line)) {}

SatnogsSync::~SatnogsSync() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SatnogsSync::Start() {
  thread_ = std::thread([this] { Run(); });
}

void SatnogsSync::Run() {
  while (!stopping_) {
    for (const std::uint32_t norad : plan_.norads) {
      if (stopping_) return;
      forwarding::SatnogsFetchOptions options;
      options.api = plan_.api;
      options.token = plan_.token;
      options.norad = norad;
      options.folder = plan_.folder;
      options.progress = [this](const forwarding::SatnogsFetchProgress&) {
        return stopping_.load();
      };
      const forwarding::SatnogsFetchResult result = fetch_(options);
      // A fetch ended by the stop says nothing worth a line.
      if (stopping_) return;
      line_(forwarding::SatnogsFetchLine(norad, result));
    }
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, plan_.interval, [this] { return stopping_.load(); });
  }
}

}  // namespace headless
