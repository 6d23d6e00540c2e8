/** The turning case's spin: speed eases towards a target set by the triggers, angle kept in [0, 360). */

export const BASE_SPEED = 18;
export const TRIGGER_SPEED = 360;
export const MAX_FRAME_S = 0.1;

export interface Spin {
  angle: number;
  speed: number;
}

export function baseSpeed(reducedMotion: boolean): number {
  return reducedMotion ? 0 : BASE_SPEED;
}

export function spinStep(spin: Spin, dtSeconds: number, left: number, right: number, base: number): Spin {
  const dt = Math.min(MAX_FRAME_S, Math.max(0, dtSeconds));
  const target = base + (right - left) * TRIGGER_SPEED;
  const speed = spin.speed + (target - spin.speed) * Math.min(1, 4 * dt);
  const angle = (((spin.angle + speed * dt) % 360) + 360) % 360;
  return { angle, speed };
}
