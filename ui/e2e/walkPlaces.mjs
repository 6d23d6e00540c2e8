// Where a keyboard walk over a long list has come to, for the failure messages of the Lounge's walks.

/**
 * The places in `names` that a walk from `from` (in the direction `step`, 1 or -1) can have reached: a move by
 * one of the `along` keys goes one place on, any other move (a row, a shelf) some places on, and each place holds
 * the name seen there. Games of one name stand together in the list, so this is one place or a few side by side;
 * none when the moves do not fit the list.
 */
export function placesReached(names, { from, step, along, visited }) {
  const placesOf = new Map();
  names.forEach((name, i) => placesOf.set(name, [...(placesOf.get(name) ?? []), i]));
  let places = [from];
  for (const [key, name] of visited) {
    if (places.length === 0) break;
    const edge = step > 0 ? Math.min(...places) : Math.max(...places);
    const next = along.includes(key)
      ? places.map((place) => place + step)
      : (placesOf.get(name) ?? []).filter((place) => (place - edge) * step > 0);
    places = next.filter((place) => names[place] === name);
  }
  return places;
}
