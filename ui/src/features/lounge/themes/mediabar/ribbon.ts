/** The media bar's ribbon background: the wave formula, a ribbon's outline, the sky behind and one painted frame. */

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

/**
 * The most segments along an edge. The shortest wave is 0.645 w long, so at this count a straight segment
 * strays at most a tenth of a pixel from the curve at any size, and wide screens draw no more points than
 * narrow ones.
 */
export const MAX_SEGMENTS = 96;

/** The x positions along an edge: every 8 px, or wider steps once that would pass MAX_SEGMENTS; both ends included. */
export function edgeXs(w: number): number[] {
  const count = Math.max(1, Math.ceil(w / Math.max(RIBBON_STEP_PX, w / MAX_SEGMENTS)));
  return Array.from({ length: count + 1 }, (_, i) => (i * w) / count);
}

/** The closed outline: along the top edge left to right, back along the lower edge right to left. */
export function ribbonOutline(ribbon: Ribbon, w: number, h: number, t: number): Array<[number, number]> {
  const xs = edgeXs(w);
  const lower = 0.9 * h * ribbon.amp;
  const top = xs.map((x): [number, number] => [x, ribbonY(ribbon, x, 0, w, h, t)]);
  const bottom = xs.reverse().map((x): [number, number] => [x, ribbonY(ribbon, x, lower, w, h, t)]);
  return [...top, ...bottom];
}

const LINE_WIDTH = 1.2;

/** The rows any ribbon can reach at any time (both sines at full swing, the lower edge, the stroke). */
export function ribbonBand(h: number): { top: number; bottom: number } {
  const swing = Math.max(...RIBBONS.map((r) => 1.6 * h * r.amp));
  const lower = Math.max(...RIBBONS.map((r) => 2.5 * h * r.amp));
  return { top: Math.floor(0.62 * h - swing - LINE_WIDTH), bottom: Math.ceil(0.62 * h + lower + LINE_WIDTH) };
}

/**
 * The sky as a CSS background of the canvas: the same gradient from the top-left to the bottom-right corner
 * (a CSS angle along the diagonal gives a gradient line as long as the diagonal, centred as the canvas's),
 * painted once by the compositor instead of filling every pixel on every frame.
 */
export function skyBackground(w: number, h: number, colours: RibbonColours): string {
  const angle = 90 + (Math.atan2(h, w) * 180) / Math.PI;
  return `linear-gradient(${angle.toFixed(3)}deg, ${colours.top}, ${colours.bottom})`;
}

/** How far the fastest edge moves in a second, in CSS px, on a canvas h tall. */
export function fastestEdge(h: number): number {
  return Math.max(...RIBBONS.map((r) => h * r.amp * 2.6 * Math.abs(r.speed)));
}

/**
 * One frame of ribbons in CSS pixel coordinates (the caller scales the context by the pixel ratio), over the
 * sky that skyBackground paints behind the canvas: only the band the ribbons can reach is cleared and drawn.
 */
export function paintRibbons(
  ctx: CanvasRenderingContext2D,
  w: number,
  h: number,
  t: number,
  colours: RibbonColours,
): void {
  const band = ribbonBand(h);
  ctx.clearRect(0, band.top, w, band.bottom - band.top);
  ctx.fillStyle = colours.accent;
  ctx.strokeStyle = colours.accent;
  ctx.lineWidth = LINE_WIDTH;
  for (const ribbon of RIBBONS) {
    const outline = ribbonOutline(ribbon, w, h, t);
    const edge = outline.length / 2;
    ctx.beginPath();
    outline.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
    ctx.closePath();
    ctx.globalAlpha = ribbon.alpha;
    ctx.fill();
    ctx.beginPath();
    for (let i = 0; i < edge; i++) {
      const [x, y] = outline[i]!;
      if (i === 0) ctx.moveTo(x, y);
      else ctx.lineTo(x, y);
    }
    ctx.globalAlpha = Math.min(1, 2.5 * ribbon.alpha);
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
}

/** The backing store for a CSS size: whole device pixels. */
export function backingSize(cssWidth: number, cssHeight: number, ratio: number): { width: number; height: number } {
  return { width: Math.round(cssWidth * ratio), height: Math.round(cssHeight * ratio) };
}
