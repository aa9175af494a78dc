"use strict";
// The station's page: reads the read-only JSON of /api/ and shows it. Status and the newest
// records every second, alarms and passes every 10 s, the chart every 30 s. When a request
// fails the page says so at the top and greys out what it shows, so that old values are never
// taken for current ones. A page opened as /?token=X sends "Authorization: Bearer X" with
// every request.

const kSatellites = ["PELIKO-5", "ORVANIX"];
const kLivePeriodMs = 1000;
const kListPeriodMs = 10000;
const kChartPeriodMs = 30000;
const kRequestTimeoutMs = 5000;
const kAlarmLimit = 100;
const kPassRows = 50;
const kToken = new URLSearchParams(location.search).get("token");

const page = {
  channels: null,          // [{name, unit, coded}] from /api/channels
  value_cells: {},         // satellite -> channel -> <td>
  latest: null,            // the last good /api/latest
  server_offset_ms: 0,     // the station's clock minus this browser's
  newest_ms: {},           // satellite -> time of its newest record
  last_update: null,       // Date of the last good status
  chart: null,
  chart_zoomed: false,
  chart_request: 0,
};

class RequestError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;      // "token" | "answer" | "network"
  }
}

async function GetJson(path) {
  const headers = kToken ? { Authorization: `Bearer ${kToken}` } : {};
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), kRequestTimeoutMs);
  let response;
  try {
    response = await fetch(path, { headers, cache: "no-store", signal: controller.signal });
  } catch (error) {
    throw new RequestError("network", error.name === "AbortError"
      ? `no answer within ${kRequestTimeoutMs / 1000} s` : "the station does not answer");
  } finally {
    clearTimeout(timer);
  }
  if (response.status === 401) throw new RequestError("token", "token required");
  let body;
  try {
    body = await response.json();
  } catch {
    throw new RequestError("answer", `${path.split("?")[0]}: unreadable answer (HTTP ${response.status})`);
  }
  if (!response.ok) {
    throw new RequestError("answer", `${path.split("?")[0]}: ${body.error || "HTTP " + response.status}`);
  }
  return body;
}

function El(tag, attributes = {}, text = undefined) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) {
    if (value !== undefined && value !== null) element.setAttribute(key, value);
  }
  if (text !== undefined && text !== null) element.textContent = String(text);
  return element;
}

function Row(cells, attributes = {}) {
  const row = El("tr", attributes);
  for (const cell of cells) row.append(cell instanceof Node ? cell : El("td", {}, cell));
  return row;
}

// "2026-12-15T00:41:07.123Z" -> "2026-12-15 00:41:07"; with_ms keeps the milliseconds.
function UtcText(iso, with_ms = false) {
  if (!iso) return "";
  return iso.replace("T", " ").slice(0, with_ms ? 23 : 19);
}

// A table's time cell; a phone leaves out the year to keep the row on one line.
function TimeCell(iso, with_date = true) {
  const cell = El("td", { class: "time" });
  const text = UtcText(iso);
  if (!with_date) {
    cell.textContent = text.slice(11);
  } else if (text) {
    cell.append(El("span", { class: "year" }, text.slice(0, 5)), text.slice(5));
  }
  return cell;
}

function ValueText(value) {
  if (value === null || value === undefined) return "—";
  return String(value);
}

function BytesText(bytes) {
  const units = ["B", "kB", "MB", "GB", "TB"];
  let value = bytes;
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) { value /= 1000; ++unit; }
  return `${value.toFixed(unit ? 1 : 0)} ${units[unit]}`;
}

function DurationText(seconds) {
  const days = Math.floor(seconds / 86400);
  const hours = Math.floor((seconds % 86400) / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  if (days) return `${days} d ${hours} h`;
  if (hours) return `${hours} h ${minutes} min`;
  return `${minutes} min`;
}

function ChannelUnit(name) {
  const channel = (page.channels || []).find((c) => c.name === name);
  return channel ? channel.unit : "";
}

// --- connection state ---

function ShowConnection(kind, text) {
  const line = document.getElementById("connection");
  line.className = `connection ${kind}`;
  line.dataset.state = kind;
  line.textContent = text;
  const main = document.getElementById("main");
  main.classList.toggle("outdated", kind !== "connected");
  main.classList.remove("waiting");
  main.setAttribute("aria-busy", kind === "connected" ? "false" : "true");
}

function ShowFailure(error) {
  if (error.kind === "token") {
    ShowConnection("token", kToken
      ? "The station refused this token: open the page as /?token=… with the station's HTTP_TOKEN."
      : "A token is needed: open the page as /?token=… with the station's HTTP_TOKEN.");
    return;
  }
  const since = page.last_update
    ? ` What is shown is from ${page.last_update.toISOString().slice(11, 19)} UTC and is not current.`
    : "";
  ShowConnection("lost", `Connection lost: ${error.message}.${since}`);
}

// --- satellites ---

function BuildChannelRows(satellite, names) {
  const body = document.querySelector(`#channels-${CSS.escape(satellite)} tbody`);
  body.replaceChildren();
  const cells = {};
  for (const name of names) {
    const value = El("td", { class: "value num", "data-channel": name, "data-satellite": satellite }, "—");
    cells[name] = value;
    body.append(Row([El("th", { scope: "row" }, name), value, El("td", { class: "unit" }, ChannelUnit(name))],
                    { "data-channel": name }));
  }
  page.value_cells[satellite] = cells;
}

function RenderRecord(satellite, record) {
  const names = page.channels ? page.channels.map((c) => c.name) : Object.keys(record ? record.values : {});
  const cells = page.value_cells[satellite];
  if (!cells || Object.keys(cells).join("\n") !== names.join("\n")) BuildChannelRows(satellite, names);
  const time = document.getElementById(`time-${satellite}`);
  const sender = document.getElementById(`sender-${satellite}`);
  if (!record) {
    time.textContent = "none";
    time.removeAttribute("datetime");
    sender.textContent = "";
    return;
  }
  time.textContent = `${UtcText(record.time, true)} UTC`;
  time.setAttribute("datetime", record.time);
  time.dataset.time = record.time;
  sender.textContent = record.source ? `from ${record.source}` : "";
  page.newest_ms[satellite] = Date.parse(record.time);
  const levels = record.levels || {};
  for (const [name, cell] of Object.entries(page.value_cells[satellite])) {
    const level = levels[name] || "normal";
    const text = ValueText(record.values[name]);
    if (cell.textContent !== text) cell.textContent = text;
    cell.className = `value num level-${level}`;
    cell.dataset.level = level;
    const code = record.codes && record.codes[name];
    const notes = [code !== undefined ? `code ${code}` : "", level !== "normal" ? level : ""];
    cell.title = notes.filter(Boolean).join("; ");
  }
}

function RenderSatelliteStatus(satellite_status) {
  for (const s of satellite_status) {
    const badge = document.getElementById(`stale-${s.name}`);
    if (!badge) continue;
    const kind = !s.heard ? "unheard" : s.stale ? "stale" : "fresh";
    badge.className = `badge ${kind}`;
    badge.dataset.state = kind;
    badge.textContent = !s.heard ? "not heard yet" : s.stale ? s.stale_text : "FRESH";
    const limits = document.getElementById(`limits-${s.name}`);
    limits.textContent = s.out_of_limits ? `${s.out_of_limits} out of limits` : "";
    limits.classList.toggle("problem", s.out_of_limits > 0);
  }
}

// --- station ---

function RenderStatus(status) {
  page.server_offset_ms = Date.parse(status.now) - Date.now();
  document.getElementById("station-summary").textContent =
    `Version ${status.version} · up ${DurationText(status.uptime_s)} · ${status.beacons} beacons · ` +
    `station time ${UtcText(status.now)} UTC`;
  for (const [key, section] of Object.entries(status.texts || {})) {
    const line = document.getElementById(`text-${key}`);
    if (!line) continue;
    line.textContent = section.text;
    line.classList.toggle("problem", section.problem);
    line.dataset.problem = section.problem;
  }
  RenderSatelliteStatus(status.satellites);

  const sources = status.sources.map((s) => {
    const problem = s.down || s.state === "failed";
    return Row([El("th", { scope: "row" }, s.name), El("td", { class: `state state-${s.state}` }, s.state),
                TimeCell(s.since), El("td", { class: "num" }, s.beacons), El("td", { class: "num" }, s.duplicates),
                s.last_failure || ""],
               { "data-source": s.name, class: problem ? "problem" : "" });
  });
  document.querySelector("#sources tbody").replaceChildren(...sources);
  if (!sources.length) {
    document.querySelector("#sources tbody").append(Row([El("td", { colspan: 6 }, "No sources")]));
  }

  const outputs = status.outputs.map((o) =>
    Row([El("th", { scope: "row" }, o.enabled ? o.name : `${o.name} (off)`),
         El("td", { class: "num" }, o.sent), El("td", { class: "num" }, o.waiting),
         El("td", { class: "num" }, o.dropped), El("td", { class: "num" }, o.maybe_twice), o.last_failure || ""],
        { "data-output": o.name, class: o.failing ? "problem" : "" }));
  document.querySelector("#outputs tbody").replaceChildren(...outputs);
  if (!outputs.length) {
    document.querySelector("#outputs tbody").append(Row([El("td", { colspan: 6 }, "No outputs on")]));
  }

  const capture = status.capture || {};
  document.getElementById("capture").textContent = capture.folder
    ? `Capture folder ${capture.folder}` + (capture.free_bytes !== null ? `, ${BytesText(capture.free_bytes)} free` : "")
    : "No capture folder";
}

// --- alarms and passes ---

function RenderAlarms(answer) {
  document.getElementById("alarms-total").textContent =
    answer.total > answer.alarms.length ? `(${answer.alarms.length} newest of ${answer.total})` : `(${answer.total})`;
  const rows = answer.alarms.map((a) =>
    Row([TimeCell(a.time), a.satellite, a.channel !== null ? a.channel : a.kind,
         El("td", { class: "num" }, a.value !== null ? a.value : ""),
         El("td", { class: `level level-${a.level}` }, a.level)],
        { "data-kind": a.kind, "data-satellite": a.satellite, title: a.text }));
  if (!rows.length) rows.push(Row([El("td", { colspan: 5 }, "No alarms")]));
  document.querySelector("#alarms tbody").replaceChildren(...rows);
}

function RenderPasses(answer) {
  const rows = answer.passes.slice(-kPassRows).reverse().map((p) =>
    Row([p.satellite, TimeCell(p.start),
         p.open ? El("td", { class: "open" }, "open") : TimeCell(p.end, false),
         El("td", { class: "num" }, `${p.beacons} of ${p.expected}`),
         El("td", { class: "num" }, `${p.complete_pct.toFixed(1)} %`),
         El("td", { class: "num" }, p.resets), El("td", { class: "num" }, p.alarms), p.sources.join(", ")],
        { "data-satellite": p.satellite }));
  if (!rows.length) rows.push(Row([El("td", { colspan: 8 }, "No passes yet")]));
  document.querySelector("#passes tbody").replaceChildren(...rows);
}

// --- chart ---

function ChartChoice() {
  const [satellite, channel] = JSON.parse(document.getElementById("chart-channel").value || "[]");
  return { satellite, channel, hours: Number(document.getElementById("chart-hours").value) };
}

function BuildChartChoices() {
  const select = document.getElementById("chart-channel");
  const numeric = page.channels.filter((c) => !c.coded);
  for (const satellite of kSatellites) {
    const group = El("optgroup", { label: satellite });
    for (const c of numeric) group.append(El("option", { value: JSON.stringify([satellite, c.name]) }, `${satellite} · ${c.name}`));
    select.append(group);
  }
}

// The last `hours` before the station's time; when the satellite's newest record is older than
// that (a window holding an old capture), the span ends at that record instead of showing nothing.
function DefaultSpan(choice) {
  const span_ms = choice.hours * 3600e3;
  let to = Date.now() + page.server_offset_ms;
  const newest = page.newest_ms[choice.satellite];
  const ends_at_newest = newest !== undefined && newest < to - span_ms;
  if (ends_at_newest) to = newest + span_ms * 0.02;
  return { span: [to - span_ms, to], ends_at_newest };
}

async function LoadChart(span = null) {
  const choice = ChartChoice();
  if (!choice.satellite || !page.chart) return;
  const chosen = span ? { span, ends_at_newest: false } : DefaultSpan(choice);
  const [from, to] = chosen.span.map(Math.round);
  const points = Math.min(10000, Math.max(50, Math.round(document.getElementById("chart").clientWidth)));
  const request = ++page.chart_request;
  // Spaces as %20, not URLSearchParams' "+", which a query's reader need not take for a space.
  const query = Object.entries({ satellite: choice.satellite, channel: choice.channel, from, to, points })
    .map(([key, value]) => `${key}=${encodeURIComponent(value)}`).join("&");
  const note = document.getElementById("chart-note");
  try {
    const answer = await GetJson(`/api/series?${query}`);
    if (request !== page.chart_request) return;
    page.chart.SetData(answer.points, answer.step_ms, [from, to], answer.unit,
                       `No records of ${choice.channel} (${choice.satellite}) in this span`);
    note.textContent = (chosen.ends_at_newest ? `The newest ${choice.satellite} record is older than ${choice.hours} h: the chart ends at it. ` : "") +
      `${answer.records} records; drag across the chart or turn the wheel to zoom; times in UTC.`;
    document.getElementById("chart").dataset.points = answer.points.length;
  } catch (error) {
    if (request !== page.chart_request) return;
    page.chart.SetMessage(`Chart not loaded: ${error.message}`);
  }
}

function SetUpChart() {
  const canvas = document.getElementById("chart");
  page.chart = new TimeChart(canvas, (from, to) => { page.chart_zoomed = true; LoadChart([from, to]); }, ResetChart);
  document.getElementById("chart-channel").addEventListener("change", ResetChart);
  document.getElementById("chart-hours").addEventListener("change", ResetChart);
  document.getElementById("chart-reset").addEventListener("click", ResetChart);
}

function ResetChart() {
  page.chart_zoomed = false;
  LoadChart();
}

// --- polling ---

async function PollLive() {
  try {
    const [status, latest] = await Promise.all([GetJson("/api/status"), GetJson("/api/latest")]);
    page.latest = latest;
    RenderStatus(status);
    for (const satellite of kSatellites) RenderRecord(satellite, latest[satellite]);
    page.last_update = new Date();
    ShowConnection("connected", `Connected · updated ${page.last_update.toISOString().slice(11, 19)} UTC`);
  } catch (error) {
    ShowFailure(error);
  }
  setTimeout(PollLive, kLivePeriodMs);
}

async function PollLists() {
  try {
    if (!page.channels) {
      page.channels = (await GetJson("/api/channels")).channels;
      // The rows get their units; what the last answer showed stays shown meanwhile.
      for (const satellite of kSatellites) {
        BuildChannelRows(satellite, page.channels.map((c) => c.name));
        if (page.latest) RenderRecord(satellite, page.latest[satellite]);
      }
      BuildChartChoices();
      LoadChart();
    }
    const [alarms, passes] = await Promise.all([GetJson(`/api/alarms?limit=${kAlarmLimit}`), GetJson("/api/passes")]);
    RenderAlarms(alarms);
    RenderPasses(passes);
  } catch (error) {
    // A station that does not answer is the live poll's to show; an answer refused is shown here.
    if (error.kind === "answer") document.getElementById("alarms-total").textContent = `(not loaded: ${error.message})`;
    else ShowFailure(error);
  }
  setTimeout(PollLists, page.channels ? kListPeriodMs : kLivePeriodMs);
}

function PollChart() {
  if (page.channels) LoadChart(page.chart_zoomed ? page.chart.Span() : null);
  setTimeout(PollChart, kChartPeriodMs);
}

function Start() {
  SetUpChart();
  PollLive();
  PollLists();
  setTimeout(PollChart, kChartPeriodMs);
}

// index.html adds this script while the page is still being read.
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", Start);
else Start();
