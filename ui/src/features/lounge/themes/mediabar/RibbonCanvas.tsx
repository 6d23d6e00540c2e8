/**
 * The animated ribbon canvas behind the media bar. The frame loop runs only while mounted; colours are read
 * from the appearance variables at most once a second; reduced motion draws one still frame at T = 0. A frame
 * is drawn only when something shows: a new size or colour, or ribbons that moved a quarter of a device pixel.
 */
import { useEffect, useRef } from 'react';
import { prefersReducedMotion } from '../common';
import { backingSize, fastestEdge, paintRibbons, skyBackground, type RibbonColours } from './ribbon';

export const COLOUR_REFRESH_MS = 1000;
const SMALLEST_MOVE_DEVICE_PX = 0.25;

function readColours(element: Element): RibbonColours {
  const style = getComputedStyle(element);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    top: read('--canvas-top', '#075985'),
    bottom: read('--canvas-bottom', '#0c4a6e'),
    accent: read('--accent-200', '#bae6fd'),
  };
}

export function RibbonCanvas() {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    const ctx = element?.getContext('2d');
    if (!element || !ctx) return;
    let colours = readColours(element);
    let coloursAt = performance.now();
    let frame = 0;
    let painted: { t: number; look: string } | null = null;
    const start = performance.now();
    const still = prefersReducedMotion();
    const draw = (now: number) => {
      if (now - coloursAt >= COLOUR_REFRESH_MS) {
        colours = readColours(element);
        coloursAt = now;
      }
      const w = element.clientWidth;
      const h = element.clientHeight;
      const ratio = window.devicePixelRatio || 1;
      const size = backingSize(w, h, ratio);
      if (element.width !== size.width || element.height !== size.height) {
        element.width = size.width;
        element.height = size.height;
        painted = null;
      }
      const t = still ? 0 : (now - start) / 1000;
      const look = `${w}x${h}@${ratio} ${colours.top} ${colours.bottom} ${colours.accent}`;
      const newLook = painted?.look !== look;
      const moved = painted === null || Math.abs(t - painted.t) * fastestEdge(h) * ratio >= SMALLEST_MOVE_DEVICE_PX;
      if (w > 0 && h > 0 && (newLook || moved)) {
        if (newLook) element.style.backgroundImage = skyBackground(w, h, colours);
        ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
        paintRibbons(ctx, w, h, t, colours);
        painted = { t, look };
      }
      if (!still) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, []);
  return <canvas className="mediabar-ribbons" ref={canvas} aria-hidden="true" />;
}
