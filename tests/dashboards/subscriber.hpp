#pragma once
// A libmosquitto subscriber of the tests: every message it gets, with its topic and retain flag.
// Its session is kept by the broker (clean session off), so it misses nothing published while
// it reconnects.

#include <mosquitto.h>

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

class Subscriber {
 public:
  struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
  };
  Subscriber(int port, const std::string& filter, const std::string& id) : filter_(filter) {
    mosquitto_lib_init();
    client_ = mosquitto_new(id.c_str(), false, this);
    mosquitto_connect_callback_set(client_, [](mosquitto* m, void* self, int code) {
      if (code == 0) {
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
      }
    });
    mosquitto_message_callback_set(
        client_, [](mosquitto*, void* self, const mosquitto_message* message) {
          auto* me = static_cast<Subscriber*>(self);
          const std::lock_guard lock(me->mutex_);
          me->messages_.push_back({message->topic,
                                   std::string(static_cast<const char*>(message->payload),
                                               static_cast<std::size_t>(message->payloadlen)),
                                   message->retain});
        });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
      auto* me = static_cast<Subscriber*>(self);
      const std::lock_guard lock(me->mutex_);
      me->subscribed_ = true;
      ++me->subscriptions_;
    });
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
  }
  ~Subscriber() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }
  std::vector<Message> Messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }
  bool Subscribed() const {
    const std::lock_guard lock(mutex_);
    return subscribed_;
  }
  // How often the broker confirmed the subscription: once more after each reconnection.
  int Subscriptions() const {
    const std::lock_guard lock(mutex_);
    return subscriptions_;
  }
  std::size_t Count(const std::string& topic_end) const {
    std::size_t count = 0;
    for (const Message& message : Messages()) count += message.topic.ends_with(topic_end);
    return count;
  }

 private:
  std::string filter_;
  mosquitto* client_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  bool subscribed_ = false;
  int subscriptions_ = 0;
};

}  // namespace test_support
