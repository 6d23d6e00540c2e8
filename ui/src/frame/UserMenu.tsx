import { Dropdown } from '../components/Dropdown';
import { SettingsIcon, SignOutIcon } from '../components/icons';
import { MenuList } from '../components/Menu';
import { UserAvatar } from '../components/UserAvatar';
import type { UserRecord } from '../data/account/types';
import { useSignOutSteam } from '../data/account/queries';
import { text, textFor } from '../texts/page';

export function UserMenu({ user, onOpenSettings }: { user: UserRecord; onOpenSettings: () => void }) {
  const signOut = useSignOutSteam();
  const items = [
    { key: 'settings', label: text.menuSettings, icon: <SettingsIcon />, onSelect: onOpenSettings },
    { key: 'sign-out', label: text.menuSignOut, icon: <SignOutIcon />, onSelect: () => signOut.mutate(false) },
  ];
  return (
    <Dropdown
      className="user-menu"
      buttonClassName="user-button"
      popup="menu"
      panelClassName="menu"
      buttonContent={
        <>
          {user.avatar_url ? (
            <UserAvatar url={user.avatar_url} name={user.persona_name} alt={textFor.avatarAlt(user.persona_name)} />
          ) : null}
          <span>{user.persona_name}</span>
        </>
      }
    >
      {(close) => <MenuList label={user.persona_name} items={items} onClose={close} />}
    </Dropdown>
  );
}
