/**
 * The animated ribbon canvas behind the media bar. The frame loop runs only while mounted; colours are read
 * from the appearance variables at most once a second; reduced motion draws one still frame at T = 0.
 */
import { useEffect, useRef } from 'react';
import { prefersReducedMotion } from '../common';
import { backingSize, paintRibbons, type RibbonColours } from './ribbon';

export const COLOUR_REFRESH_MS = 1000;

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
      }
      ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
      if (w > 0 && h > 0) paintRibbons(ctx, w, h, still ? 0 : (now - start) / 1000, colours);
      if (!still) frame = requestAnimationFrame(draw);
    };
    frame = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(frame);
  }, []);
  return <canvas className="mediabar-ribbons" ref={canvas} aria-hidden="true" />;
}
