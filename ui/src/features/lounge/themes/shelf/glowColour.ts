/** The neon look's glow colour from a game's lighting answers; null means "keep the accent". */

export interface LightingTheme {
  colors?: unknown;
}

function firstColour(list: unknown): string | null {
  if (!Array.isArray(list)) return null;
  const first: unknown = list[0];
  return typeof first === 'string' ? first : null;
}

/** The theme's first colour, else the palette's, else the default theme's; null when none has one. */
export function glowColour(
  theme: LightingTheme | null,
  palette: readonly string[] | null,
  defaultTheme: LightingTheme | null,
): string | null {
  if (theme) return firstColour(theme.colors) ?? firstColour(defaultTheme?.colors);
  return firstColour(palette) ?? firstColour(defaultTheme?.colors);
}
