# Sourced by the benchmarks that need a throwaway influxd on 127.0.0.1 (bash).
#   free_port                                  a port the system gives, printed
#   write_influxd_config CONF DIR HTTP RPC     an influxd config keeping its files under DIR,
#                                              answering HTTP on port HTTP (RPC on RPC), quiet

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

write_influxd_config() {
  cat >"$1" <<CONF
reporting-disabled = true
bind-address = "127.0.0.1:$4"
[meta]
  dir = "$2/meta"
[data]
  dir = "$2/data"
  wal-dir = "$2/wal"
  query-log-enabled = false
[http]
  bind-address = "127.0.0.1:$3"
  log-enabled = false
[monitor]
  store-enabled = false
CONF
}
