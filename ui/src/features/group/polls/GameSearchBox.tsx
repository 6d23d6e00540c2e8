/**
 * A search for a game to suggest: the text is taken 300 ms after the last keystroke; up to five library
 * matches come first, then the store's hits.
 */
import { useEffect, useMemo, useState } from 'react';
import { ArtTile } from '../../../components/ArtTile';
import type { GameEntry } from '../../../data/library/types';
import { pollText } from '../../../texts/group';
import type { StoreHit } from '../../../data/group/types';
import { useLocalGames } from './ownership';
import { MIN_SEARCH_LENGTH, useStoreSearch } from '../../../data/polls/queries';

export const SEARCH_DEBOUNCE_MS = 300;
const LIBRARY_MATCHES = 5;

export interface SearchResult extends StoreHit {
  owned: boolean;
}

/** Library matches (up to five) then store hits, leaving out excluded ids and duplicates. */
export function searchResults(
  term: string,
  library: readonly GameEntry[],
  storeHits: readonly StoreHit[],
  excluded: ReadonlySet<number>,
): SearchResult[] {
  const needle = term.trim().toLowerCase();
  if (needle.length < MIN_SEARCH_LENGTH) return [];
  const mine: SearchResult[] = [];
  for (const game of library) {
    if (mine.length >= LIBRARY_MATCHES) break;
    if (game.app_id > 0 && !excluded.has(game.app_id) && game.name.toLowerCase().includes(needle)) {
      mine.push({ appId: game.app_id, name: game.name, owned: true });
    }
  }
  const taken = new Set(mine.map((r) => r.appId));
  const store = storeHits
    .filter((hit) => !excluded.has(hit.appId) && !taken.has(hit.appId))
    .map((hit) => ({ appId: hit.appId, name: hit.name, owned: false }));
  return [...mine, ...store];
}

function useDebounced(value: string, ms: number): string {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return settled;
}

export function GameSearchBox({
  excluded,
  disabled = false,
  onPick,
}: {
  excluded: ReadonlySet<number>;
  disabled?: boolean;
  onPick: (hit: StoreHit) => void;
}) {
  const [input, setInput] = useState('');
  const debounced = useDebounced(input, SEARCH_DEBOUNCE_MS);
  // An emptied field (after a pick) lists nothing at once, without waiting for the debounce.
  const term = input === '' ? '' : debounced;
  const { games } = useLocalGames();
  const store = useStoreSearch(term);
  const results = useMemo(
    () => searchResults(term, games, store.data ?? [], excluded),
    [term, games, store.data, excluded],
  );
  const searching = term.trim().length >= MIN_SEARCH_LENGTH;
  return (
    <div className="game-search">
      <input
        className="input"
        type="search"
        placeholder={pollText.suggestPlaceholder}
        aria-label={pollText.searchLabel}
        value={input}
        disabled={disabled}
        onChange={(e) => setInput(e.target.value)}
      />
      {results.length > 0 && (
        <ul className="search-results" aria-label={pollText.searchResults}>
          {results.map((result) => (
            <li key={result.appId}>
              <button
                type="button"
                className="search-result"
                disabled={disabled}
                onClick={() => {
                  onPick({ appId: result.appId, name: result.name });
                  setInput('');
                }}
              >
                <ArtTile appId={result.appId} name={result.name} art={null} size="sm" />
                <span className="row-name">{result.name}</span>
                <span className="muted">{result.owned ? pollText.inLibrary : pollText.store}</span>
                <span aria-hidden="true">+</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      {searching && results.length === 0 && !store.isFetching && <p className="muted">{pollText.noGamesMatch}</p>}
    </div>
  );
}
