/**
 * The main window frame: top bar, tabs and overlays, the update prompt, and the page-wide watches. The
 * watches sit outside the hidden boundary, so they keep running while the Lounge hides the frame.
 */
import { startTransition, useCallback, useState, type ComponentType, type ReactNode } from 'react';
import { lazyPart } from '../components/lazyPart';
import { KeptScreen } from '../components/KeptScreen';
import { BrandMark } from '../components/BrandMark';
import {
  ExternalIcon,
  GroupIcon,
  LibraryIcon,
  LoungeIcon,
  StatsIcon,
  SyncIcon,
  UpdatesIcon,
} from '../components/icons';
import { useAppearance } from '../appearance/useAppearance';
import { pendingUpdateCount, steamPrivacyPage } from '../data/library/games';
import type { TabName } from '../data/types';
import { GroupScreen, loadGroup } from '../features/group';
import { loadDetails } from '../features/details';
import { LibraryScreen, loadLibraryView } from '../features/library';
import { useBattlenetQuery, useGameList } from '../data/library/queries';
import { useLoungeWatch } from '../features/lounge';
import { useGamepadWatcher, useKeyboardWatcher } from '../input/useInputWatchers';
import { loungeActions, loungeStore } from '../data/state/lounge';
import { useAccountChangeWatch, useCurrentUserQuery, useHasAccountFeature } from '../data/account/queries';
import { useSettingsQuery } from '../data/settings/queries';
import { loadSettings, SettingsOverlay } from '../features/settings';
import { loadStats, StatsScreen } from '../features/stats';
import { loadUpdates, UpdatesOverlay } from '../features/updates';
import { useWriteSetting } from '../data/settings/writer';
import { requestDetails } from '../data/state/globals';
import { useStore } from '../data/state/store';
import { text, textFor } from '../texts/page';
import { NowPlayingChip, runningName, TrayText } from './NowPlaying';
import { useRunningGameWatch } from './runningGame';
import { useIdlePrefetch } from './idlePrefetch';
import { useSizeSubmission } from './sizeSubmission';
import { UpdatePrompt } from './UpdatePrompt';
import { UserMenu } from './UserMenu';
import { openExternal } from '../data/settings/shell';

export type Overlay = 'settings' | 'updates' | null;

// The Lounge's screen is a chunk of its own; its folder's index also holds the watch that runs from the
// start, so the screen is imported by its file.
const lounge = lazyPart(() => import('../features/lounge/LoungeScreen').then((m) => m.LoungeScreen));

/** Every chunk that the first paint does without, fetched in the idle time after it, in likely order of use. */
const LATER_CHUNKS = [loadLibraryView, loadDetails, loadGroup, loadStats, loadUpdates, loadSettings, lounge.load];

/** The tabs in order; each screen gets the frame's search text, which only the Library reads. */
const TABS: ReadonlyArray<{
  value: TabName;
  label: string;
  icon: ReactNode;
  Screen: ComponentType<{ search: string }>;
}> = [
  { value: 'library', label: text.tabLibrary, icon: <LibraryIcon />, Screen: LibraryScreen },
  { value: 'group', label: text.tabGroup, icon: <GroupIcon />, Screen: GroupScreen },
  { value: 'stats', label: text.tabStats, icon: <StatsIcon />, Screen: StatsScreen },
];

function asTab(value: string | undefined): TabName {
  return value === 'group' || value === 'stats' ? value : 'library';
}

function FrameWatches() {
  useAppearance();
  useAccountChangeWatch();
  useRunningGameWatch();
  useLoungeWatch();
  useKeyboardWatcher();
  useGamepadWatcher();
  useSizeSubmission();
  useIdlePrefetch(LATER_CHUNKS);
  return null;
}

export function Frame() {
  const active = useStore(loungeStore, (s) => s.active);
  return (
    <>
      <FrameWatches />
      <KeptScreen visible={!active}>
        <FrameView />
      </KeptScreen>
      {active && <lounge.Part />}
    </>
  );
}

function PrivateBanner() {
  return (
    <div className="banner" role="note">
      <p>
        <strong>{text.bannerLead}</strong>
      </p>
      <p>
        {text.bannerBody}
        <strong>{text.bannerPublic}</strong>
        {text.bannerTail}
      </p>
      <button
        type="button"
        className="link-button"
        onClick={() => void openExternal(steamPrivacyPage()).catch(() => {})}
      >
        {text.bannerButton}
        <ExternalIcon />
      </button>
    </div>
  );
}

function FrameView() {
  const [overlay, setOverlay] = useState<Overlay>(null);
  const [search, setSearch] = useState('');
  const user = useCurrentUserQuery().data ?? null;
  const settings = useSettingsQuery().data;
  const tab = asTab(settings?.home_active_tab);
  // A tab is mounted on its first visit (its chunk loads then at the latest) and kept from then on.
  const [visited, setVisited] = useState<ReadonlySet<TabName>>(() => new Set([tab]));
  if (!visited.has(tab)) setVisited(new Set([...visited, tab]));
  const writeTab = useWriteSetting('home_active_tab');
  const writeSync = useWriteSetting('lighting_sync_all');
  const hasLighting = useHasAccountFeature('lighting');
  const { games, installed } = useGameList();
  const battlenet = useBattlenetQuery();
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);

  const chipEntry = runningAppId === null ? undefined : games.find((g) => g.app_id === runningAppId);
  const chipName = runningAppId === null ? null : runningName(runningAppId, games, installed.data);
  const pending = pendingUpdateCount(installed.data, battlenet.data);
  const syncOn = settings?.lighting_sync_all ?? false;

  const closeOverlay = useCallback(() => setOverlay(null), []);
  // An overlay whose chunk is still on its way leaves the tabs in place until it arrives, rather than
  // showing an empty area that React would then hold for its reveal delay.
  const openOverlay = (next: Overlay) => startTransition(() => setOverlay(next));
  // The toggle goes by the overlay last asked for, not the one last rendered: the opening renders in a
  // transition, which can still be pending when a second click comes, and that click takes it back.
  const toggleOverlay = (which: Overlay) =>
    startTransition(() => setOverlay((asked) => (asked === which ? null : which)));

  const selectTab = (value: TabName) => {
    if (value !== tab) writeTab.write(value);
  };

  return (
    <>
      <TrayText name={chipName} />
      {user !== null && (
        <div className="frame canvas">
          <header className="topbar">
            <BrandMark size="base" />
            <span className="gap" />
            {overlay === null && tab === 'library' && (
              <input
                className="input search"
                type="search"
                placeholder={text.searchPlaceholder}
                aria-label={text.searchLabel}
                value={search}
                onChange={(e) => setSearch(e.target.value)}
              />
            )}
            {runningAppId !== null && chipName !== null && (
              <NowPlayingChip
                appId={runningAppId}
                name={chipName}
                entry={chipEntry}
                onOpen={() => {
                  setOverlay(null);
                  selectTab('library');
                  requestDetails(runningAppId);
                }}
              />
            )}
            {hasLighting && settings?.lighting_enabled === true && (
              <button
                type="button"
                className="icon-button"
                aria-label={text.syncLabel}
                aria-pressed={syncOn}
                title={syncOn ? text.syncOn : text.syncOff}
                onClick={() => writeSync.write(!syncOn)}
              >
                <SyncIcon />
              </button>
            )}
            <button
              type="button"
              className="icon-button"
              aria-label={textFor.updatesLabel(pending)}
              title={textFor.updatesTooltip(pending)}
              aria-pressed={overlay === 'updates'}
              onClick={() => toggleOverlay('updates')}
            >
              <UpdatesIcon />
              {pending > 0 && (
                <span className="badge" aria-hidden="true">
                  {pending}
                </span>
              )}
            </button>
            <button
              type="button"
              className="icon-button"
              aria-label={text.loungeLabel}
              title={text.loungeTooltip}
              onClick={() => loungeActions.setActive(true)}
            >
              <LoungeIcon />
            </button>
            <UserMenu user={user} onOpenSettings={() => openOverlay('settings')} />
          </header>
          {overlay === null && (
            <nav className="tabs" role="tablist">
              {TABS.map((t) => (
                <button
                  key={t.value}
                  type="button"
                  role="tab"
                  className="tab"
                  aria-selected={t.value === tab}
                  onClick={() => selectTab(t.value)}
                >
                  {t.icon}
                  {t.label}
                </button>
              ))}
            </nav>
          )}
          <main className="main">
            {overlay === null && (
              <>
                {user.game_details_private && <PrivateBanner />}
                {TABS.filter(({ value }) => visited.has(value)).map(({ value, Screen }) => (
                  <KeptScreen key={value} visible={value === tab}>
                    <Screen search={search} />
                  </KeptScreen>
                ))}
              </>
            )}
            {overlay === 'settings' && <SettingsOverlay onClose={closeOverlay} />}
            {overlay === 'updates' && <UpdatesOverlay onClose={closeOverlay} />}
          </main>
        </div>
      )}
      <UpdatePrompt />
    </>
  );
}
