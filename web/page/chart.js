"use strict";
// A time chart drawn on a canvas, for one channel's points [t_ms, low, high] as /api/series
// gives them: the band from low to high (so a spike inside a step stays visible) and a line
// through its middle, broken where no record was heard. The time axis is UTC. Dragging across
// the chart or turning the wheel zooms; the owner is told the new span to fetch finer points.

const kTimeSteps = [
  1e3, 2e3, 5e3, 10e3, 15e3, 30e3,
  60e3, 120e3, 300e3, 600e3, 900e3, 1800e3,
  3600e3, 7200e3, 10800e3, 21600e3, 43200e3,
  86400e3, 172800e3, 604800e3,
];
const kMinimumSpanMs = 10e3;

class TimeChart {
  // on_span(from_ms, to_ms) is called after the operator zoomed; on_reset() on a double click.
  constructor(canvas, on_span, on_reset) {
    this.canvas_ = canvas;
    this.on_span_ = on_span;
    this.on_reset_ = on_reset;
    this.points_ = [];
    this.step_ms_ = 0;
    this.span_ = [Date.now() - 3600e3, Date.now()];
    this.unit_ = "";
    this.message_ = "No data yet";
    this.drag_ = null;
    this.wheel_timer_ = 0;
    new ResizeObserver(() => this.Draw()).observe(canvas);
    canvas.addEventListener("pointerdown", (event) => this.PointerDown(event));
    canvas.addEventListener("pointermove", (event) => this.PointerMove(event));
    canvas.addEventListener("pointerup", (event) => this.PointerUp(event));
    canvas.addEventListener("pointercancel", () => { this.drag_ = null; this.Draw(); });
    canvas.addEventListener("wheel", (event) => this.Wheel(event), { passive: false });
    canvas.addEventListener("dblclick", () => this.on_reset_());
    matchMedia("(prefers-color-scheme: dark)").addEventListener("change", () => this.Draw());
  }

  Span() { return this.span_.slice(); }

  // The points to draw over [from_ms, to_ms]; message is shown instead when there are none.
  SetData(points, step_ms, span, unit, message) {
    this.points_ = points;
    this.step_ms_ = step_ms;
    this.span_ = span.slice();
    this.unit_ = unit;
    this.message_ = message;
    this.Draw();
  }

  SetMessage(message) {
    this.points_ = [];
    this.message_ = message;
    this.Draw();
  }

  Style() {
    const style = getComputedStyle(this.canvas_);
    const read = (name) => style.getPropertyValue(name).trim();
    return {
      font_px: parseFloat(style.fontSize) || 14,
      font_family: style.fontFamily,
      text: read("--chart-text"), grid: read("--chart-grid"), line: read("--chart-line"),
      band: read("--chart-band"), select: read("--chart-select"),
    };
  }

  Layout(context, style, low, high, y_ticks) {
    const width = this.canvas_.clientWidth;
    const height = this.canvas_.clientHeight;
    let label_width = context.measureText(this.unit_).width;
    for (const tick of y_ticks) {
      label_width = Math.max(label_width, context.measureText(FormatTick(tick, y_ticks)).width);
    }
    const left = Math.ceil(label_width + style.font_px * 0.8);
    const top = Math.ceil(style.font_px * 1.4);
    const bottom = Math.ceil(style.font_px * 2.8);
    return { left, top, right: width - style.font_px * 0.8, bottom: height - bottom, width, height, low, high };
  }

  X(area, t) {
    return area.left + ((t - this.span_[0]) / (this.span_[1] - this.span_[0])) * (area.right - area.left);
  }

  Y(area, v) {
    return area.bottom - ((v - area.low) / (area.high - area.low)) * (area.bottom - area.top);
  }

  TimeAt(area, x) {
    const fraction = (x - area.left) / (area.right - area.left);
    return this.span_[0] + Math.min(1, Math.max(0, fraction)) * (this.span_[1] - this.span_[0]);
  }

  VisiblePoints() {
    return this.points_.filter((p) => p[0] >= this.span_[0] && p[0] <= this.span_[1]);
  }

  Draw() {
    const canvas = this.canvas_;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (width === 0 || height === 0) return;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const context = canvas.getContext("2d");
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.clearRect(0, 0, width, height);
    const style = this.Style();
    context.font = `${style.font_px * 0.85}px ${style.font_family}`;

    const points = this.VisiblePoints();
    let low = Infinity;
    let high = -Infinity;
    for (const p of points) {
      low = Math.min(low, p[1]);
      high = Math.max(high, p[2]);
    }
    if (!points.length) { low = 0; high = 1; }
    if (high - low < 1e-9) { low -= 1; high += 1; }
    const pad = (high - low) * 0.06;
    const y_ticks = NiceTicks(low - pad, high + pad, Math.max(2, Math.floor(height / (style.font_px * 3))));
    const area = this.Layout(context, style, y_ticks[0], y_ticks[y_ticks.length - 1], y_ticks);
    this.area_ = area;

    this.DrawGrid(context, style, area, y_ticks);
    if (points.length) {
      this.DrawSeries(context, style, area, points);
    } else {
      context.fillStyle = style.text;
      context.textAlign = "center";
      context.textBaseline = "middle";
      context.fillText(this.message_, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
    }
    if (this.drag_ && Math.abs(this.drag_.x1 - this.drag_.x0) > 1) {
      context.fillStyle = style.select;
      const x = Math.min(this.drag_.x0, this.drag_.x1);
      context.fillRect(x, area.top, Math.abs(this.drag_.x1 - this.drag_.x0), area.bottom - area.top);
    }
  }

  DrawGrid(context, style, area, y_ticks) {
    context.strokeStyle = style.grid;
    context.fillStyle = style.text;
    context.lineWidth = 1;
    context.textAlign = "right";
    context.textBaseline = "middle";
    for (const tick of y_ticks) {
      const y = Math.round(this.Y(area, tick)) + 0.5;
      context.beginPath();
      context.moveTo(area.left, y);
      context.lineTo(area.right, y);
      context.stroke();
      context.fillText(FormatTick(tick, y_ticks), area.left - style.font_px * 0.4, y);
    }
    context.textAlign = "left";
    context.textBaseline = "bottom";
    context.fillText(this.unit_, 2, area.top - style.font_px * 0.3);

    const label_px = context.measureText("00:00:00").width * 1.6;
    const span = this.span_[1] - this.span_[0];
    const step = kTimeSteps.find((s) => (s / span) * (area.right - area.left) >= label_px) || kTimeSteps[kTimeSteps.length - 1];
    const with_seconds = step < 60e3;
    context.textAlign = "center";
    context.textBaseline = "top";
    let last_day = "";
    for (let t = Math.ceil(this.span_[0] / step) * step; t <= this.span_[1]; t += step) {
      const x = Math.round(this.X(area, t)) + 0.5;
      context.beginPath();
      context.moveTo(x, area.top);
      context.lineTo(x, area.bottom);
      context.stroke();
      const iso = new Date(t).toISOString();
      context.fillText(iso.slice(11, with_seconds ? 19 : 16), x, area.bottom + 4);
      const day = iso.slice(0, 10);
      if (day !== last_day) {
        context.fillText(day, x, area.bottom + 4 + style.font_px);
        last_day = day;
      }
    }
    context.textAlign = "right";
    context.textBaseline = "bottom";
    context.fillText("time in UTC", area.right, area.top - style.font_px * 0.3);
    context.strokeStyle = style.text;
    context.strokeRect(area.left + 0.5, area.top + 0.5, area.right - area.left, area.bottom - area.top);
  }

  // Points further apart than a few steps were not heard in between: the line breaks there.
  GapMs(points) {
    const gaps = [];
    for (let i = 1; i < points.length; ++i) gaps.push(points[i][0] - points[i - 1][0]);
    gaps.sort((a, b) => a - b);
    const typical = gaps.length ? gaps[Math.floor(gaps.length / 2)] : 0;
    return Math.max(this.step_ms_, typical) * 4;
  }

  DrawSeries(context, style, area, points) {
    const gap_ms = this.GapMs(points);
    const runs = [];
    let run = [];
    for (const p of points) {
      if (run.length && p[0] - run[run.length - 1][0] > gap_ms) { runs.push(run); run = []; }
      run.push(p);
    }
    runs.push(run);
    context.save();
    context.beginPath();
    context.rect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    context.clip();
    context.fillStyle = style.band;
    context.strokeStyle = style.band;
    context.lineWidth = 1.5;
    for (const r of runs) {
      context.beginPath();
      r.forEach((p, i) => (i ? context.lineTo : context.moveTo).call(context, this.X(area, p[0]), this.Y(area, p[2])));
      for (let i = r.length - 1; i >= 0; --i) context.lineTo(this.X(area, r[i][0]), this.Y(area, r[i][1]));
      context.closePath();
      context.fill();
      context.stroke();
    }
    context.strokeStyle = style.line;
    context.fillStyle = style.line;
    context.lineWidth = 2;
    const dots = points.length * 6 < area.right - area.left;
    for (const r of runs) {
      context.beginPath();
      r.forEach((p, i) => (i ? context.lineTo : context.moveTo).call(context, this.X(area, p[0]), this.Y(area, (p[1] + p[2]) / 2)));
      context.stroke();
      if (dots || r.length === 1) {
        for (const p of r) {
          context.beginPath();
          context.arc(this.X(area, p[0]), this.Y(area, (p[1] + p[2]) / 2), 2.5, 0, 2 * Math.PI);
          context.fill();
        }
      }
    }
    context.restore();
  }

  OffsetX(event) {
    return event.clientX - this.canvas_.getBoundingClientRect().left;
  }

  PointerDown(event) {
    if (!this.area_ || event.button !== 0) return;
    const x = this.OffsetX(event);
    if (x < this.area_.left || x > this.area_.right) return;
    this.drag_ = { x0: x, x1: x };
    this.canvas_.setPointerCapture(event.pointerId);
  }

  PointerMove(event) {
    if (!this.drag_) return;
    this.drag_.x1 = Math.min(this.area_.right, Math.max(this.area_.left, this.OffsetX(event)));
    this.Draw();
  }

  PointerUp() {
    const drag = this.drag_;
    this.drag_ = null;
    if (!drag) return;
    if (Math.abs(drag.x1 - drag.x0) < 5) { this.Draw(); return; }
    const from = this.TimeAt(this.area_, Math.min(drag.x0, drag.x1));
    const to = this.TimeAt(this.area_, Math.max(drag.x0, drag.x1));
    this.Zoom(from, Math.max(to, from + kMinimumSpanMs));
  }

  Wheel(event) {
    if (!this.area_) return;
    event.preventDefault();
    const factor = event.deltaY > 0 ? 1.25 : 0.8;
    const t = this.TimeAt(this.area_, this.OffsetX(event));
    const from = t - (t - this.span_[0]) * factor;
    const to = t + (this.span_[1] - t) * factor;
    if (to - from < kMinimumSpanMs) return;
    this.span_ = [from, to];
    this.Draw();
    clearTimeout(this.wheel_timer_);
    this.wheel_timer_ = setTimeout(() => this.on_span_(this.span_[0], this.span_[1]), 300);
  }

  Zoom(from, to) {
    this.span_ = [from, to];
    this.Draw();
    this.on_span_(from, to);
  }
}

// Round steps (1, 2 or 5 times a power of ten) from below low to above high, about `count` of them.
function NiceTicks(low, high, count) {
  const raw = (high - low) / count;
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  const ticks = [];
  for (let v = Math.floor(low / step) * step; v < high + step * 0.999; v += step) ticks.push(v);
  return ticks;
}

function FormatTick(value, ticks) {
  const step = ticks.length > 1 ? Math.abs(ticks[1] - ticks[0]) : 1;
  const decimals = Math.max(0, -Math.floor(Math.log10(step)));
  return value.toFixed(Math.min(decimals, 6));
}
