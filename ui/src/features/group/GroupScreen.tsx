/**
 * The Group tab: the filters, members, polls and friend picker on the left (a drawer in narrow windows),
 * the friends section and the shared games on the right. Its unsaved choices live here, so they last as
 * long as the tab's content does.
 */
import { useEffect, useState } from 'react';
import { useUpdateMark } from '../details';
import { useCurrentUserQuery } from '../../data/account/queries';
import { useSettingsQuery } from '../../data/settings/queries';
import { useWriteSetting } from '../../data/settings/writer';
import { groupText, groupTextFor } from '../../texts/group';
import { text } from '../../texts/page';
import { CloseIcon } from '../../components/icons';
import { FriendsPlayingSection } from './FriendsPlayingSection';
import { GroupPanel } from './GroupPanel';
import { SharedGamesColumn } from './SharedGamesColumn';
import { asOwnershipFilter, type MultiplayerFilter } from './sharedGames';
import { useSharedView } from './useSharedView';
import './group.css';

export function GroupScreen() {
  const user = useCurrentUserQuery();
  return (
    <div role="tabpanel" aria-label={text.tabGroup} data-tab="group" className="group-panel">
      {user.data !== undefined && <GroupContent />}
    </div>
  );
}

function GroupContent() {
  const settings = useSettingsQuery().data;
  const writeOwnership = useWriteSetting('group_ownership_filter');
  const ownership = asOwnershipFilter(settings?.group_ownership_filter);
  const [multiplayer, setMultiplayer] = useState<MultiplayerFilter>('all');
  const [drawerOpen, setDrawerOpen] = useState(false);
  const updateMark = useUpdateMark();
  const view = useSharedView(ownership, multiplayer);
  const countText = view.query.data ? groupTextFor.sharedCount(view.shown.length, view.total) : null;

  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setDrawerOpen(false);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [drawerOpen]);

  return (
    <div className={drawerOpen ? 'group-layout drawer-open' : 'group-layout'}>
      {drawerOpen && <div className="group-drawer-backdrop" aria-hidden="true" onClick={() => setDrawerOpen(false)} />}
      <aside className="group-side" aria-label={groupText.filtersAndMembers}>
        <button
          type="button"
          className="icon-button group-drawer-close"
          aria-label={groupText.closePanel}
          onClick={() => setDrawerOpen(false)}
        >
          <CloseIcon />
        </button>
        <GroupPanel
          ownership={ownership}
          onOwnership={(value) => writeOwnership.write(value)}
          multiplayer={multiplayer}
          onMultiplayer={setMultiplayer}
          countText={countText}
        />
      </aside>
      <div className="group-main">
        <button
          type="button"
          className="btn-secondary group-drawer-button"
          aria-expanded={drawerOpen}
          onClick={() => setDrawerOpen(true)}
        >
          {groupText.filtersButton}
          {countText !== null && <span className="muted">{countText}</span>}
        </button>
        <FriendsPlayingSection variant="full" updateMark={updateMark} />
        <SharedGamesColumn view={view} ownership={ownership} updateMark={updateMark} />
      </div>
    </div>
  );
}
