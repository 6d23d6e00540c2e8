/** The cloth colour taken from a cover: the strongest saturated hue bucket, else the plain mean. */
import { idleMoment } from '../../../../components/whenIdle';

export const SAMPLE_WIDTH = 24;
export const SAMPLE_HEIGHT = 36;

interface Hsl {
  h: number;
  s: number;
  l: number;
}

export function toHsl(r: number, g: number, b: number): Hsl {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d === 0) return { h: 0, s: 0, l };
  const s = d / (1 - Math.abs(2 * l - 1));
  let h: number;
  if (max === r) h = 60 * (((g - b) / d + 6) % 6);
  else if (max === g) h = 60 * ((b - r) / d + 2);
  else h = 60 * ((r - g) / d + 4);
  return { h, s, l };
}

/** RGBA bytes in, a CSS hsl() text out, or null when no pixel is opaque enough. */
export function extractCloth(pixels: Uint8ClampedArray | readonly number[]): string | null {
  const weights = new Array<number>(12).fill(0);
  const sums = Array.from({ length: 12 }, () => [0, 0, 0]);
  const plain = [0, 0, 0];
  let counted = 0;
  for (let i = 0; i + 3 < pixels.length; i += 4) {
    if (pixels[i + 3]! < 128) continue;
    const r = pixels[i]! / 255;
    const g = pixels[i + 1]! / 255;
    const b = pixels[i + 2]! / 255;
    plain[0]! += r;
    plain[1]! += g;
    plain[2]! += b;
    counted += 1;
    const { h, s, l } = toHsl(r, g, b);
    if (s < 0.25 || l < 0.12 || l > 0.9) continue;
    const bucket = Math.floor(h / 30) % 12;
    const weight = s * (1 - Math.abs(2 * l - 1));
    weights[bucket]! += weight;
    const sum = sums[bucket]!;
    sum[0]! += r * weight;
    sum[1]! += g * weight;
    sum[2]! += b * weight;
  }
  if (counted === 0) return null;
  let best = 0;
  for (let k = 1; k < 12; k++) if (weights[k]! > weights[best]!) best = k;
  const w = weights[best]!;
  const [r, g, b] = w > 0.04 * counted ? sums[best]!.map((v) => v / w) : plain.map((v) => v / counted);
  const { h, s, l } = toHsl(r!, g!, b!);
  const L = Math.min(0.3, Math.max(0.16, 0.6 * l));
  return `hsl(${Math.round(h)} ${Math.round(Math.min(s, 0.7) * 100)}% ${Math.round(L * 100)}%)`;
}

/** Extraction results per image address for the page's life; a pending load is shared too. */
const cache = new Map<string, Promise<string | null>>();

export type PixelReader = (url: string) => Promise<Uint8ClampedArray | null>;

/**
 * Draws the image at 24 × 36; an image without cross-origin permission (a tainted canvas) gives null. The
 * image decodes and scales down off the main thread (decode, createImageBitmap), and what is left, the
 * 864-pixel read, waits for an idle moment, so that it never shares a frame with a focus step.
 */
export const readCoverPixels: PixelReader = async (url) => {
  try {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    image.decoding = 'async';
    image.src = url;
    await image.decode();
    const bitmap = await createImageBitmap(image, {
      resizeWidth: SAMPLE_WIDTH,
      resizeHeight: SAMPLE_HEIGHT,
      resizeQuality: 'medium',
    });
    await idleMoment(1000);
    const canvas = document.createElement('canvas');
    canvas.width = SAMPLE_WIDTH;
    canvas.height = SAMPLE_HEIGHT;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) return null;
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    return ctx.getImageData(0, 0, SAMPLE_WIDTH, SAMPLE_HEIGHT).data;
  } catch {
    return null;
  }
};

export function clothFor(url: string, read: PixelReader = readCoverPixels): Promise<string | null> {
  let entry = cache.get(url);
  if (!entry) {
    entry = read(url).then(
      (pixels) => (pixels ? extractCloth(pixels) : null),
      () => null,
    );
    cache.set(url, entry);
  }
  return entry;
}

export function knownCloth(url: string): Promise<string | null> | undefined {
  return cache.get(url);
}

/**
 * The cloth each game's book last showed, so that a book scrolled out of the window and back starts in its
 * colour instead of flashing the palette entry until its cover reloads.
 */
const clothByGame = new Map<number, string>();

export function rememberCloth(appId: number, colour: string): void {
  clothByGame.set(appId, colour);
}

export function rememberedCloth(appId: number): string | undefined {
  return clothByGame.get(appId);
}
