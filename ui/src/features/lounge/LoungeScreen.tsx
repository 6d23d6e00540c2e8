/**
 * The Lounge layer over the whole window: the theme (or "Loading…"), then the details, the updates screen,
 * the menu and the now-playing overlay, each above the last. Everything here starts afresh at each opening.
 */
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import type { SortOption } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { asSoundSet, prepareSounds, setSoundVolume } from '../../sound/playback';
import { useStore } from '../../data/state/store';
import { useWriteSetting } from '../../data/settings/writer';
import { loungeText } from '../../texts/lounge';
import { textFor } from '../../texts/page';
import { DetailsScreen } from './DetailsScreen';
import { LoungeUpdates } from './LoungeUpdates';
import { NowPlayingOverlay } from './NowPlayingOverlay';
import { useSettingsQuery } from '../../data/settings/queries';
import { useLoungeLightingSelection } from '../lighting';
import { allGames, asSort, asTheme, nextSort, nextTheme, themeLabel } from './pivots';
import { PopupMenu, type MenuForm, type MenuItem } from './PopupMenu';
import { loungeActions, loungeStore } from '../../data/state/lounge';
import { DETAILS_LOOKS, THEMES } from './theme';
import { type ThemeTable } from './themes/contract';
import { useLoungeData } from './useLoungeData';
import { usePointerVisibility } from './usePointer';
import './lounge.css';

interface OpenDetails {
  appId: number;
  /** The ids of the list the game was opened from; null steps through "All games". */
  list: number[] | null;
  fromRect: DOMRect | null;
}

type FocusReport = (game: GameEntry | null) => void;

/**
 * Holds the lighting's view of the focused game, so that the state it keeps per focus step re-renders only this
 * empty piece instead of the whole layer. It binds in a layout effect, before any theme reports its focus.
 */
function LightingFollower({ bind }: { bind: (report: FocusReport) => void }) {
  const focusGame = useLoungeLightingSelection();
  useLayoutEffect(() => bind(focusGame), [bind, focusGame]);
  return null;
}

function useSounds(volume: string | undefined, set: string | undefined) {
  useEffect(() => {
    setSoundVolume(Number(volume ?? '60') / 100);
    prepareSounds(asSoundSet(set));
  }, [volume, set]);
}

export function LoungeScreen({ themes = THEMES }: { themes?: ThemeTable }) {
  const [chosenSort, setChosenSort] = useState<SortOption | null>(null);
  const settings = useSettingsQuery().data;
  const sort = chosenSort ?? asSort(settings?.library_sort);
  const data = useLoungeData(sort);
  const { byId, pivots, art, isPending } = data;
  const [details, setDetails] = useState<OpenDetails | null>(null);
  const [menu, setMenu] = useState<MenuForm | null>(null);
  const [updatesOpen, setUpdatesOpen] = useState(false);
  const [dismissedId, setDismissedId] = useState<number | null>(null);
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);
  const writeTheme = useWriteSetting('big_screen_theme');
  const layer = useRef<HTMLDivElement>(null);
  usePointerVisibility(layer);
  useSounds(settings?.big_screen_sound_volume, settings?.big_screen_sound_set);

  // The sort starts from the library's at each opening, once the settings are known.
  useEffect(() => {
    if (chosenSort === null && settings) setChosenSort(asSort(settings.library_sort));
  }, [chosenSort, settings]);

  // Opened from the desktop details: that game's details, once the library knows it.
  const desktopChecked = useRef(false);
  useEffect(() => {
    if (desktopChecked.current || data.loading) return;
    desktopChecked.current = true;
    const appId = loungeStore.get().openedOnAppId;
    if (appId !== null && allGames(pivots).some((g) => g.app_id === appId))
      setDetails({ appId, list: null, fromRect: null });
  }, [data.loading, pivots]);

  useEffect(() => {
    if (runningAppId === null) setDismissedId(null);
  }, [runningAppId]);

  const openGame = useCallback((game: GameEntry, list: GameEntry[], fromRect?: DOMRect) => {
    setDetails({ appId: game.app_id, list: list.map((g) => g.app_id), fromRect: fromRect ?? null });
  }, []);
  const openMenu = useCallback(() => setMenu({ kind: 'centred' }), []);
  const cycleSort = useCallback(() => setChosenSort(nextSort(sort)), [sort]);
  const lighting = useRef<FocusReport>(() => {});
  const bindLighting = useCallback((report: FocusReport) => (lighting.current = report), []);
  const focusGame = useCallback((game: GameEntry | null) => lighting.current(game), []);

  const step = (by: -1 | 1): boolean => {
    if (!details) return false;
    const ids = details.list ?? allGames(pivots).map((g) => g.app_id);
    const at = ids.indexOf(details.appId);
    const next = at < 0 ? undefined : ids[at + by];
    if (next === undefined || !byId.has(next)) return false;
    setDetails({ appId: next, list: details.list, fromRect: null });
    return true;
  };

  const detailsGame = details ? byId.get(details.appId) : undefined;
  const nowPlaying = runningAppId !== null && runningAppId !== dismissedId;
  const inputEnabled = !detailsGame && !updatesOpen && menu === null && !nowPlaying;
  const themeKey = asTheme(settings?.big_screen_theme);
  const Theme = themes[themeKey];
  const selectedAppId = detailsGame ? detailsGame.app_id : null;
  // The same element while its props stay the same: the focus report re-renders this layer on every step,
  // and with thousands of games a theme render is the costly part of a step.
  const theme = useMemo(
    () =>
      Theme && (
        <Theme
          pivots={pivots}
          art={art}
          isPending={isPending}
          sort={sort}
          onCycleSort={cycleSort}
          onOpenGame={openGame}
          onOpenMenu={openMenu}
          onFocusGame={focusGame}
          selectedAppId={selectedAppId}
          inputEnabled={inputEnabled}
        />
      ),
    [Theme, pivots, art, isPending, sort, cycleSort, openGame, openMenu, focusGame, selectedAppId, inputEnabled],
  );

  const menuItems: MenuItem[] = [
    ...(menu?.kind === 'centred' ? [{ key: 'resume', label: loungeText.resume, run: () => setMenu(null) }] : []),
    {
      key: 'updates',
      label: data.pendingCount > 0 ? `${loungeText.updates} (${data.pendingCount})` : loungeText.updates,
      run: () => {
        setMenu(null);
        setUpdatesOpen(true);
      },
    },
    {
      key: 'theme',
      label: `${loungeText.themePrefix}${themeLabel(settings?.big_screen_theme)}`,
      run: () => writeTheme.write(nextTheme(settings?.big_screen_theme)),
    },
    { key: 'exit', label: loungeText.exit, run: () => loungeActions.setActive(false) },
  ];

  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    setMenu({ kind: 'pointer', x: event.clientX, y: event.clientY });
  };

  return (
    <div className="lounge-layer canvas" ref={layer} onContextMenu={onContextMenu}>
      <LightingFollower bind={bindLighting} />
      {data.loading ? <p className="lounge-loading">{loungeText.loading}</p> : theme}
      {detailsGame && (
        <DetailsScreen
          key={detailsGame.app_id}
          game={detailsGame}
          art={art(detailsGame.app_id)}
          pending={isPending(detailsGame.app_id)}
          look={DETAILS_LOOKS[themeKey] ?? {}}
          fromRect={details?.fromRect ?? null}
          onStep={step}
          onClose={() => setDetails(null)}
        />
      )}
      {updatesOpen && <LoungeUpdates art={art} onClose={() => setUpdatesOpen(false)} />}
      {menu !== null && <PopupMenu key={menu.kind} items={menuItems} form={menu} onClose={() => setMenu(null)} />}
      {nowPlaying && (
        <NowPlayingOverlay
          appId={runningAppId}
          name={byId.get(runningAppId)?.name ?? textFor.appFallbackName(runningAppId)}
          art={art(runningAppId)}
          onDismiss={() => setDismissedId(runningAppId)}
        />
      )}
    </div>
  );
}
