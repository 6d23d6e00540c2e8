/**
 * Themes as the editor changes them, their one canonical text for comparisons, and which theme a game
 * shows: its own, the auto theme from its art, the default theme, or the built-in one.
 */
import type { LightingEffect, Theme, Vividness } from '../../data/lighting/types';
import { extraSlotLabel, slotLabels } from '../../texts/lighting';

export const FALLBACK_THEME: Theme = { effect: 'static', colors: ['#7c3aed'], brightness: 100 };
export const MAX_COLOURS = 3;
export const ADDED_COLOUR = '#ffffff';

/** A stored theme value as a Theme; anything without an effect and a colour list is none. */
export function asTheme(value: unknown): Theme | null {
  if (typeof value !== 'object' || value === null) return null;
  const candidate = value as Partial<Theme>;
  if (typeof candidate.effect !== 'string' || !Array.isArray(candidate.colors)) return null;
  return candidate as Theme;
}

/**
 * The text two themes are compared by: effect, colors, brightness, then vividness when present, whatever
 * order the keys came in. None is the empty text, so none equals none.
 */
export function themeText(theme: Theme | null | undefined): string {
  if (!theme) return '';
  const { effect, colors, brightness, vividness } = theme;
  return JSON.stringify(
    vividness === undefined ? { effect, colors, brightness } : { effect, colors, brightness, vividness },
  );
}

/** Vividness belongs to sync alone: any other effect drops it. */
export function withEffect(theme: Theme, effect: LightingEffect): Theme {
  const { vividness, ...rest } = theme;
  return effect === 'sync' && vividness !== undefined ? { ...rest, effect, vividness } : { ...rest, effect };
}

/** null stands for "Use setting": the key is left out. */
export function withVividness(theme: Theme, vividness: Vividness | null): Theme {
  const { vividness: _old, ...rest } = theme;
  return vividness === null ? rest : { ...rest, vividness };
}

export function withColour(theme: Theme, index: number, color: string): Theme {
  return { ...theme, colors: theme.colors.map((c, i) => (i === index ? color : c)) };
}

export function withAddedColour(theme: Theme): Theme {
  return theme.colors.length >= MAX_COLOURS ? theme : { ...theme, colors: [...theme.colors, ADDED_COLOUR] };
}

/** The first colour stays: a theme always has one. */
export function withoutColour(theme: Theme, index: number): Theme {
  return index === 0 ? theme : { ...theme, colors: theme.colors.filter((_c, i) => i !== index) };
}

export function slotLabel(index: number): string {
  return slotLabels[index] ?? extraSlotLabel;
}

/** The palette's colours as a static theme at full brightness; no palette or an empty one gives none. */
export function autoTheme(palette: readonly string[] | null | undefined): Theme | null {
  if (!palette || palette.length === 0) return null;
  return { effect: 'static', colors: [...palette], brightness: 100 };
}

export interface GameThemes {
  own: Theme | null;
  auto: Theme | null;
  defaultTheme: Theme | null;
}

export function effectiveTheme({ own, auto, defaultTheme }: GameThemes): Theme {
  return own ?? auto ?? defaultTheme ?? FALLBACK_THEME;
}

export type Summary =
  | { kind: 'own'; theme: Theme }
  | { kind: 'loading' }
  | { kind: 'auto'; theme: Theme }
  | { kind: 'default' }
  | { kind: 'none' };

/** The details' summary line, by the first case that applies. */
export function summaryOf(themes: GameThemes, paletteLoading: boolean): Summary {
  if (themes.own) return { kind: 'own', theme: themes.own };
  if (paletteLoading) return { kind: 'loading' };
  if (themes.auto) return { kind: 'auto', theme: themes.auto };
  if (themes.defaultTheme) return { kind: 'default' };
  return { kind: 'none' };
}
