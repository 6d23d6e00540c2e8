// Where a keyboard walk over a long list has come to, for the failure messages of the Lounge's walks.

/**
 * The places in `names` that a walk from `from` (in the direction `step`, 1 or -1) can have reached: a move by
 * one of the `along` keys goes one place on, any other move (a row, a shelf) `across` places on where the layout
 * fixes that (else, or when the name seen is not there, some places on), and each place holds the name seen
 * there. Games of one name stand together in the list, so this is one place or a few side by side; none when
 * the moves do not fit the list.
 */
export function placesReached(names, { from, step, along, across = null, visited }) {
  const placesOf = new Map();
  names.forEach((name, i) => placesOf.set(name, [...(placesOf.get(name) ?? []), i]));
  const named = (places, name) => places.filter((place) => names[place] === name);
  let places = [from];
  for (const [key, name] of visited) {
    if (places.length === 0) break;
    if (along.includes(key)) {
      places = named(
        places.map((place) => place + step),
        name,
      );
      continue;
    }
    const fixed =
      across === null
        ? []
        : named(
            places.map((place) => place + step * across),
            name,
          );
    const edge = step > 0 ? Math.min(...places) : Math.max(...places);
    places = fixed.length > 0 ? fixed : (placesOf.get(name) ?? []).filter((place) => (place - edge) * step > 0);
  }
  return places;
}
