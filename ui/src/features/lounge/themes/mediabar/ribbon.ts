/** The media bar's ribbon background: the wave formula, a ribbon's outline and one painted frame. */

export interface Ribbon {
  amp: number;
  freq: number;
  speed: number;
  phase: number;
  alpha: number;
}

export const RIBBONS: readonly Ribbon[] = [
  { amp: 0.06, freq: 1.6, speed: 0.18, phase: 0, alpha: 0.18 },
  { amp: 0.045, freq: 2.3, speed: -0.13, phase: 1.7, alpha: 0.12 },
  { amp: 0.035, freq: 3.1, speed: 0.22, phase: 3.4, alpha: 0.09 },
];

export const RIBBON_STEP_PX = 8;

export interface RibbonColours {
  top: string;
  bottom: string;
  accent: string;
}

/** The edge height at x for a ribbon, offset by o, at time t seconds, on a w × h area. */
export function ribbonY(ribbon: Ribbon, x: number, o: number, w: number, h: number, t: number): number {
  const { amp, freq, speed, phase } = ribbon;
  return (
    0.62 * h +
    o +
    Math.sin((x / w) * Math.PI * freq + t * speed * 2 + phase) * h * amp +
    Math.sin((x / w) * Math.PI * freq * 0.5 - t * speed + phase) * h * amp * 0.6
  );
}

function stepsTo(w: number): number[] {
  const xs: number[] = [];
  for (let x = 0; x <= w; x += RIBBON_STEP_PX) xs.push(x);
  return xs;
}

/** The closed outline: along the top edge left to right, back along the lower edge right to left. */
export function ribbonOutline(ribbon: Ribbon, w: number, h: number, t: number): Array<[number, number]> {
  const xs = stepsTo(w);
  const lower = 0.9 * h * ribbon.amp;
  const top = xs.map((x): [number, number] => [x, ribbonY(ribbon, x, 0, w, h, t)]);
  const bottom = xs.reverse().map((x): [number, number] => [x, ribbonY(ribbon, x, lower, w, h, t)]);
  return [...top, ...bottom];
}

/** One frame in CSS pixel coordinates (the caller scales the context by the pixel ratio). */
export function paintRibbons(
  ctx: CanvasRenderingContext2D,
  w: number,
  h: number,
  t: number,
  colours: RibbonColours,
): void {
  const sky = ctx.createLinearGradient(0, 0, w, h);
  sky.addColorStop(0, colours.top);
  sky.addColorStop(1, colours.bottom);
  ctx.globalAlpha = 1;
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, w, h);
  const xs = stepsTo(w);
  for (const ribbon of RIBBONS) {
    const outline = ribbonOutline(ribbon, w, h, t);
    ctx.beginPath();
    outline.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.closePath();
    ctx.globalAlpha = ribbon.alpha;
    ctx.fillStyle = colours.accent;
    ctx.fill();
    ctx.beginPath();
    xs.forEach((x, i) => {
      const y = outline[i]![1];
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    });
    ctx.globalAlpha = Math.min(1, 2.5 * ribbon.alpha);
    ctx.strokeStyle = colours.accent;
    ctx.lineWidth = 1.2;
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
}

/** The backing store for a CSS size: whole device pixels. */
export function backingSize(cssWidth: number, cssHeight: number, ratio: number): { width: number; height: number } {
  return { width: Math.round(cssWidth * ratio), height: Math.round(cssHeight * ratio) };
}
